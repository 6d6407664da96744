// Int 11h and 12h (the equipment word and the conventional memory size, as
// the data area holds them), int 15h (system services: the time-slice
// release, the timed wait and the configuration), int 2Fh (the multiplex interrupt's idle call) and
// int 29h (fast console output, teletype until a console takes it), the model byte and the system
// configuration table.
#include <array>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/bios_parts.h"
#include "pc/bios/bios_tick.h"
#include "pc/bios/video.h"
#include "pc/core/clock.h"
#include "pc/core/idle.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"

namespace pc {

namespace {

constexpr uint8_t kInterruptEquipment = 0x11;
constexpr uint8_t kInterruptMemorySize = 0x12;
constexpr uint8_t kInterruptSystem = 0x15;
constexpr uint8_t kInterruptFastOutput = 0x29;
constexpr uint8_t kInterruptMultiplex = 0x2F;

constexpr uint16_t kReleaseTimeSlice = 0x1000;  // int 15h AX
constexpr uint8_t kWaitMicroseconds = 0x86;     // int 15h AH: CX:DX microseconds
constexpr uint8_t kGetConfiguration = 0xC0;     // int 15h AH
constexpr uint8_t kUnsupported = 0x86;          // int 15h AH on failure
constexpr uint16_t kIdleCall = 0x1680;          // int 2Fh AX
constexpr uint8_t kIdleCallSupported = 0x00;
// Either release, with BX = 544Bh ("TK"): CX holds the ticks until the
// program must run again (pc/dos/README.md, the idle calls' deadline).
constexpr uint16_t kIdleDeadlineMark = 0x544B;

// Length word, model, submodel, BIOS revision, then five feature bytes:
// cascaded 8259s and a real-time clock. The keyboard interrupt here does not
// call int 15h 4Fh, so that bit stays clear.
constexpr uint8_t kSubmodelAt = 0x01;
constexpr uint8_t kFeatures1 = 0x60;
constexpr std::array<uint8_t, 10> kConfigTable = {0x08,       0x00, kModelAt, kSubmodelAt, 0x00,
                                                  kFeatures1, 0x00, 0x00,     0x00,        0x00};

// Equipment word: a floppy drive (bit 0), serial ports in bits 9-11.
constexpr uint16_t kEquipmentFloppy = 0x0001;
constexpr int kEquipmentSerialShift = 9;
constexpr int kBiosSerialPorts = 4;
constexpr uint16_t kConventionalKb = 640;
constexpr uint8_t kKeyboardEnhanced = 0x10;  // 0040:0096: a 101-key board

constexpr int64_t kNsPerMicrosecond = 1000;

// The BIOS's waits run with interrupts enabled, whatever its caller's flag
// (the IRET gives the caller its own back), so that what is waited for can
// come; called from an interrupt handler they take none until it ends.
void EnableInterruptsForWait() {
  if (!InInterruptHandler()) EnableInterrupts();
}

// The timed wait: CX:DX microseconds, the host idle meanwhile. The wait is
// the exact time asked for, where the AT's BIOS counts it in periods of its
// real-time clock (976 us).
void WaitMicroseconds(Regs& r) {
  uint32_t us = uint32_t(r.cx) << 16 | r.dx;
  EnableInterruptsForWait();
  IdleUntil(MachineNowNs() + int64_t(us) * kNsPerMicrosecond);
  r.set_ah(0);
  r.set_carry(false);
}

// The time-slice release of either interrupt: until the next tick edge, or
// with the program's deadline until then, however many ticks away.
void GiveTimeSliceAway(const Regs& r) {
  EnableInterruptsForWait();
  if (r.bx == kIdleDeadlineMark) {
    MachineIdleToDeadline(TickEdgeAfterNs(r.cx));
  } else {
    MachineIdle();
  }
}

void SystemServices(Regs& r) {
  if (r.ax == kReleaseTimeSlice) {
    GiveTimeSliceAway(r);
    return;
  }
  if (r.ah() == kWaitMicroseconds) {
    WaitMicroseconds(r);
    return;
  }
  if (r.ah() == kGetConfiguration) {
    r.es = kRomSegment;
    r.bx = kConfigTableOffset;
    r.set_ah(0);
    r.set_carry(false);
    return;
  }
  r.set_ah(kUnsupported);
  r.set_carry(true);
}

void Multiplex(Regs& r) {
  if (r.ax == kIdleCall) {
    GiveTimeSliceAway(r);
    r.set_al(kIdleCallSupported);
  }
}

void FastOutput(Regs& r) { TeletypeChar(r.al()); }

// A program reads these from the data area, where it may have changed them.
void Equipment(Regs& r) { r.ax = BdaWord(kBdaEquipment); }
void MemorySize(Regs& r) { r.ax = BdaWord(kBdaMemorySizeKb); }

}  // namespace

void InstallSystemServices() {
  *MemoryAt(Linear(kRomSegment, kModelByteOffset)) = kModelAt;
  CopyToMemory(kRomSegment, kConfigTableOffset, kConfigTable.data(), kConfigTable.size());
  int serial = 0;
  const MachineConfig& config = TheMachine().config;
  for (int i = 0; i < kBiosSerialPorts; ++i) serial += config.uartPresent[i] ? 1 : 0;
  SetBdaWord(kBdaEquipment,
             uint16_t(BdaWord(kBdaEquipment) | kEquipmentFloppy | serial << kEquipmentSerialShift));
  SetBdaWord(kBdaMemorySizeKb, kConventionalKb);
  SetBdaByte(kBdaKeyboardStatus, kKeyboardEnhanced);
  SetVector(kInterruptEquipment, AllocateNativeStub(Equipment, "equipment"));
  SetVector(kInterruptMemorySize, AllocateNativeStub(MemorySize, "memory size"));
  SetVector(kInterruptSystem, AllocateNativeStub(SystemServices, "system services"));
  SetVector(kInterruptMultiplex, AllocateNativeStub(Multiplex, "multiplex"));
  SetVector(kInterruptFastOutput, AllocateNativeStub(FastOutput, "fast console output"));
}

}  // namespace pc
