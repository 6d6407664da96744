#include <new>

#include "base/heap.h"
#include "comm/fossil_driver.h"
#include "comm/fossil_internal.h"

namespace {

constexpr uint16_t kFossilOpenFlags = DefaultPortFlags | FossilTxWait | FossilTxSlack;  // A077h
constexpr uint16_t kNoRing = 0xFFFF;
constexpr uint8_t kPortNumberMask = 0x07;
constexpr uint8_t kMinDataBits = 5;
constexpr uint8_t kParityCodeShift = 3;
constexpr uint8_t kStopBitShift = 2;
constexpr uint8_t kFossilParityNone = 0, kFossilParityOdd = 1, kFossilParityEven = 3;

void ReleasePort(ComPort*& port) {
  uint8_t slot = port->registrySlot;
  FreeChecked(port, sizeof(ComPort));
  if (slot != 0) PortRegistry[slot] = nullptr;
}

}  // namespace

void FossilOpenPort(ComPort*& port, uint8_t index, uint16_t, uint16_t) {
  CommStatus = kCommOk;
  ComPort probe;
  probe.portIndex = index;
  fossilRegisters.bx = 0;
  FossilCall(probe, kFossilInitialise);
  if (fossilRegisters.ax != kFossilSignature) {
    CommStatus = kCommNoFossil;
    return;
  }
  if (!AllocChecked(port, sizeof(ComPort))) {
    CommStatus = kCommNoMemory;
    return;
  }
  new (port) ComPort{};
  uint8_t slot = FindEmptyRegistrySlot(kFirstFossilSlot, kRegistrySlots);
  if (slot == 0) {
    FreeChecked(port, sizeof(ComPort));
    CommStatus = kCommNoSlot;
    return;
  }
  port->registrySlot = slot;
  PortRegistry[slot] = port;

  port->portIndex = index;
  port->modemControl = 0;
  port->swFlowOptions = 0;
  port->mcrFlowMask = 0;
  port->xonChar = kDefaultXonChar;
  port->xoffChar = kDefaultXoffChar;
  port->txHeld = kTxNotHeld;
  port->flags = kFossilOpenFlags;
  port->canPeek = false;
  port->txIdle = true;
  port->lineStatus = 0;
  port->closeProc = FossilClosePort;
  port->errorProc = IgnorePortError;
  port->errorData = 0;
  port->abortCheck = NeverAbort;
  port->stripClass = false;
  port->rxSize = kNoRing;
  port->txSize = kNoRing;
  port->rxCount = 0;
  port->txCount = 0;
  int32_t speed;
  uint8_t parity, dataBits, stopBits;
  FossilGetLine(*port, speed, parity, dataBits, stopBits, true);
}

void FossilOpenPortFull(ComPort*& port, uint8_t index, int32_t speed, uint8_t parity,
                        uint8_t dataBits, uint8_t stopBits, uint16_t rxSize, uint16_t txSize,
                        uint16_t flags) {
  FossilOpenPort(port, index, rxSize, txSize);
  if (CommStatus != kCommOk) return;
  FossilSetLine(*port, speed, parity, dataBits, stopBits);
  if (CommStatus != kCommOk) {
    ReleasePort(port);
    return;
  }
  port->flags = uint16_t((flags & ~SlaveInterrupt) | (port->flags & SlaveInterrupt));
}

void FossilClosePort(ComPort*& port) {
  CommStatus = kCommOk;
  if (port == nullptr) return;
  FossilCall(*port, kFossilDeinitialise);
  // The caller's reference may be the registry slot itself.
  ComPort* record = port;
  ReleasePort(record);
  port = nullptr;
}

void FossilSetLine(ComPort& port, int32_t speed, uint8_t parity, uint8_t dataBits,
                   uint8_t stopBits) {
  CommStatus = kCommOk;
  uint8_t speedCode = 0;
  if (speed == 0) {
    FossilSpeedCode(port.baudRate, speedCode);  // no code: 19200, unreported
  } else if (!FossilSpeedCode(speed, speedCode)) {
    ReportError(port, kCommBadSpeed);
    return;
  }
  uint8_t parityCode;
  switch (parity) {
    case kParityNone:
      parityCode = kFossilParityNone;
      break;
    case kParityOdd:
      parityCode = kFossilParityOdd;
      break;
    case kParityEven:
      parityCode = kFossilParityEven;
      break;
    default:
      ReportError(port, kCommFossilParity);
      return;
  }
  uint8_t lineParameters =
      uint8_t((speedCode << kSpeedCodeShift) | (parityCode << kParityCodeShift) |
              (((stopBits - 1) & 1) << kStopBitShift) | ((dataBits - kMinDataBits) & 3));
  fossilRegisters.set_al(lineParameters);
  fossilRegisters.set_ah(kFossilSetLine);
  uint16_t sent = fossilRegisters.ax;
  fossilRegisters.dx = port.portIndex & kPortNumberMask;
  FossilInterrupt();
  if (fossilRegisters.ax == sent) {
    ReportError(port, kCommFossilLineRefused);
    return;
  }
  if (speed != 0) port.baudRate = speed;
  port.parity = parity;
  port.dataBits = dataBits;
  port.stopBits = stopBits;
}

void FossilGetLine(ComPort& port, int32_t& speed, uint8_t& parity, uint8_t& dataBits,
                   uint8_t& stopBits, bool fromHardware) {
  if (fromHardware) {
    FossilInfo info = FossilDriverInfo(port);
    port.baudRate = SpeedForFossilCode(uint8_t(info.speedByte >> kSpeedCodeShift));
    // The FOSSIL does not tell the format; report the usual one.
    port.parity = kParityNone;
    port.dataBits = 8;
    port.stopBits = 1;
  }
  speed = port.baudRate;
  parity = port.parity;
  dataBits = port.dataBits;
  stopBits = port.stopBits;
}
