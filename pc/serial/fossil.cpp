#include "pc/serial/fossil.h"

#include <array>
#include <memory>

#include "pc/core/idle.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/serial/uart_registers.h"

namespace pc {

namespace {

constexpr int kFossilPorts = 8;
constexpr uint16_t kNoPort = 0x00FF;  // DX for calls that need no port

// Function numbers (AH).
enum FossilFunction : uint8_t {
  kSetLine = 0x00,
  kTransmitWait = 0x01,
  kReceiveWait = 0x02,
  kStatus = 0x03,
  kInitialise = 0x04,
  kDeinitialise = 0x05,
  kSetDtr = 0x06,
  kTimerInfo = 0x07,
  kFlushOutput = 0x08,
  kPurgeOutput = 0x09,
  kPurgeInput = 0x0A,
  kTransmitNoWait = 0x0B,
  kPeek = 0x0C,
  kFlowControl = 0x0F,
  kReadBlock = 0x18,
  kWriteBlock = 0x19,
  kBreak = 0x1A,
  kDriverInfo = 0x1B,
};

// Speed codes in bits 7-5 of function 00h's AL.
constexpr uint32_t kSpeedForCode[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
constexpr int kSpeedShift = 5;
constexpr uint8_t kParityMask = 0x18;
constexpr uint8_t kParityOdd = 0x08;
constexpr uint8_t kParityEven = 0x18;
constexpr uint8_t kTwoStopBits = 0x04;
constexpr uint8_t kDataBitsMask = 0x03;

// Function 07h: the timer tick the FOSSIL would chain, and its rate.
constexpr uint8_t kTickInterrupt = 0x1C;
constexpr uint8_t kTicksPerSecond = 18;
constexpr uint16_t kMsPerTick = 55;

// Function 1Bh: the driver information block.
constexpr uint16_t kInfoSize = 19;
constexpr uint8_t kScreenWidth = 80;
constexpr uint8_t kScreenHeight = 25;
constexpr char kIdent[] = "Resident serial FOSSIL, revision 5";

// Bytes the FOSSIL keeps in ROM: its entry (an IRET where the native
// handler sits), the signature and highest function behind it where
// programs look for them, then its ident string.
constexpr uint16_t kSignatureOffset = 6;
constexpr uint16_t kHighestFunctionOffset = 8;
constexpr uint16_t kIdentOffset = 9;
constexpr uint16_t kRomBytes = kIdentOffset + sizeof kIdent;

struct FossilState : MachinePart {
  std::array<std::unique_ptr<FossilPort>, kFossilPorts> ports;
  FarPtr previous;
  FarPtr entry;
};

FossilState* State() { return FindMachinePart<FossilState>(); }

uint16_t Status(FossilPort& p) {
  uint16_t ax = uint16_t(p.LineStatus() << 8 | p.ModemStatus());
  p.NoteStatusRead();
  return ax;
}

// Waits, letting the machine run, until ready() or the wait limit passes
// with nothing changing.
template <class Ready>
bool WaitFor(Ready ready) {
  int64_t start = MachineNowNs();
  while (!ready()) {
    if (MachineNowNs() - start >= kFossilWaitLimitNs) return false;
    MachineIdle();
  }
  return true;
}

void SetLine(FossilPort& p, Regs& r) {
  uint8_t al = r.al();
  uint8_t lcr = al & kDataBitsMask;
  if (al & kTwoStopBits) lcr |= kLcrTwoStopBits;
  if ((al & kParityMask) == kParityOdd) lcr |= kLcrParityEnable;
  if ((al & kParityMask) == kParityEven) lcr |= kLcrParityEnable | kLcrEvenParity;
  p.SetLine(kSpeedForCode[al >> kSpeedShift], lcr);
  r.ax = Status(p);
}

uint8_t SpeedByte(const FossilPort& p) {
  uint8_t code = 0;
  for (uint8_t c = 0; c < 8; ++c)
    if (kSpeedForCode[c] == p.bitsPerSecond()) code = c;
  uint8_t lcr = p.lineControl();
  uint8_t b = uint8_t(code << kSpeedShift | (lcr & kLcrWordLengthMask));
  if (lcr & kLcrTwoStopBits) b |= kTwoStopBits;
  if (lcr & kLcrParityEnable) b |= (lcr & kLcrEvenParity) ? kParityEven : kParityOdd;
  return b;
}

void DriverInfo(FossilPort& p, Regs& r) {
  FossilState& s = *State();
  uint8_t info[kInfoSize] = {};
  auto word = [&](int at, uint16_t v) {
    info[at] = uint8_t(v);
    info[at + 1] = uint8_t(v >> 8);
  };
  word(0, kInfoSize);
  info[2] = kFossilRevision;
  info[3] = 0;  // driver revision
  FarPtr ident{s.entry.segment, uint16_t(s.entry.offset + kIdentOffset)};
  word(4, ident.offset);
  word(6, ident.segment);
  word(8, kFossilReceiveBytes);
  word(10, uint16_t(kFossilReceiveBytes - p.receiveUsed()));
  word(12, kFossilTransmitBytes);
  word(14, uint16_t(kFossilTransmitBytes - p.transmitUsed()));
  info[16] = kScreenWidth;
  info[17] = kScreenHeight;
  info[18] = SpeedByte(p);
  uint16_t n = r.cx < kInfoSize ? r.cx : kInfoSize;
  CopyToMemory(r.es, r.di, info, n);
  r.ax = n;
}

void ReadBlock(FossilPort& p, Regs& r) {
  uint16_t n = 0;
  uint8_t b;
  while (n < r.cx && p.Receive(b)) PokeByte(r.es, uint16_t(r.di + n++), b);
  r.ax = n;
}

void WriteBlock(FossilPort& p, Regs& r) {
  uint16_t n = 0;
  while (n < r.cx && p.Transmit(PeekByte(r.es, uint16_t(r.di + n)))) ++n;
  r.ax = n;
}

void Serve(Regs& r) {
  FossilState& s = *State();
  uint8_t function = r.ah();
  if (function == kInitialise && r.dx == kNoPort) {
    r.ax = kFossilSignature;
    r.bx = uint16_t(kFossilRevision << 8 | kFossilHighestFunction);
    return;
  }
  FossilPort* port = r.dx < kFossilPorts ? s.ports[r.dx].get() : nullptr;
  if (!port) {
    CallFar(s.previous, r);  // not ours: the BIOS (or nothing) answers
    return;
  }
  FossilPort& p = *port;
  uint8_t byte = 0;
  switch (function) {
    case kSetLine:
      SetLine(p, r);
      break;
    case kTransmitWait:
      if (!WaitFor([&] { return p.Transmit(r.al()); })) {
        r.ax = uint16_t((p.LineStatus() | kFossilTimedOut) << 8 | p.ModemStatus());
        break;
      }
      r.ax = Status(p);
      break;
    case kReceiveWait:
      // A time-out answers FFFFh: no character, every status bit set.
      r.ax = WaitFor([&] { return p.Receive(byte); }) ? byte : 0xFFFF;
      break;
    case kStatus:
      r.ax = Status(p);
      break;
    case kInitialise:
      p.SetDtr(true);
      r.ax = kFossilSignature;
      r.bx = uint16_t(kFossilRevision << 8 | kFossilHighestFunction);
      break;
    case kDeinitialise:  // DTR stays as it is
      break;
    case kSetDtr:
      p.SetDtr(r.al() & 1);
      break;
    case kTimerInfo:
      r.ax = uint16_t(kTicksPerSecond << 8 | kTickInterrupt);
      r.dx = kMsPerTick;
      break;
    case kFlushOutput:
      WaitFor([&] { return p.transmitUsed() == 0; });
      break;
    case kPurgeOutput:
      p.PurgeOutput();
      break;
    case kPurgeInput:
      p.PurgeInput();
      break;
    case kTransmitNoWait:
      r.ax = p.Transmit(r.al()) ? 1 : 0;
      break;
    case kPeek:
      r.ax = p.Peek(byte) ? byte : 0xFFFF;
      break;
    case kFlowControl:
      p.SetFlowControl(r.al() & (kFossilObeyXonXoff | kFossilCtsRts | kFossilSendXonXoff));
      break;
    case kReadBlock:
      ReadBlock(p, r);
      break;
    case kWriteBlock:
      WriteBlock(p, r);
      break;
    case kBreak:
      p.SetBreak(r.al() & 1);
      break;
    case kDriverInfo:
      DriverInfo(p, r);
      break;
    default:  // not provided: the registers come back as they went in
      break;
  }
}

FarPtr ReserveRom() {
  FarPtr entry = AllocateNativeStub(Serve, "FOSSIL");
  if (entry.IsNull()) return entry;  // no room left in ROM: no signature either
  // The bytes behind the entry are taken as stubs of their own, so that no
  // other native routine is placed there, then overwritten with data.
  for (uint16_t i = 1; i < kRomBytes; ++i) AllocateNativeStub([](Regs&) {}, "FOSSIL data");
  PokeWord(entry.segment, uint16_t(entry.offset + kSignatureOffset), kFossilSignature);
  PokeByte(entry.segment, uint16_t(entry.offset + kHighestFunctionOffset), kFossilHighestFunction);
  CopyToMemory(entry.segment, uint16_t(entry.offset + kIdentOffset), kIdent, sizeof kIdent);
  return entry;
}

}  // namespace

void InstallFossil() {
  const MachineConfig& config = TheMachine().config;
  auto state = std::make_unique<FossilState>();
  for (int i = 0; i < kFossilPorts; ++i) {
    if (!config.uartPresent[size_t(i)]) continue;
    FossilPortSetup setup;
    setup.paced = config.uartPacing;
    state->ports[size_t(i)] = std::make_unique<FossilPort>(setup);
  }
  state->previous = GetVector(kFossilInterrupt);
  state->entry = ReserveRom();
  if (!state->entry.IsNull()) SetVector(kFossilInterrupt, state->entry);
  InstallMachinePart(std::move(state));
}

FossilPort* FossilPortAt(int comIndex) {
  FossilState* s = State();
  if (!s || comIndex < 0 || comIndex >= kFossilPorts) return nullptr;
  return s->ports[size_t(comIndex)].get();
}

}  // namespace pc
