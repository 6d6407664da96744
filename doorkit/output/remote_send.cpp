// The remote side of the output path and the purges of both sides.
#include <algorithm>

#include "base/timers.h"
#include "comm/port.h"
#include "doorkit/input/carrier.h"
#include "doorkit/input/keyboard_buffer.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "pc/core/interrupts.h"

namespace {
constexpr uint16_t kMultitaskerYield = 0x1000;    // int 15h: give up the time slice
constexpr uint16_t kReleaseVmTimeSlice = 0x1680;  // int 2Fh: release the VM's time slice
constexpr uint8_t kSystemServices = 0x15;
constexpr uint8_t kMultiplex = 0x2F;
// Either release with BX = 544Bh ("TK") and CX the ticks until the caller
// must run again: the machine's extension of the idle calls (its
// pc/dos/README.md); others ignore the two registers.
constexpr uint16_t kIdleDeadlineMark = 0x544B;
constexpr int32_t kMostDeadlineTicks = 0xFFFF;

// Both calls every time: without a multitasker they return with no effect.
// With a deadline, each call is told the ticks still left of it.
void GiveTimeSliceAway(const TickTimer* deadline) {
  const uint16_t releases[][2] = {{kMultitaskerYield, kSystemServices},
                                  {kReleaseVmTimeSlice, kMultiplex}};
  for (const auto& [ax, interrupt] : releases) {
    pc::Regs regs;
    regs.ax = ax;
    if (deadline) {
      int32_t left = deadline->expiryTick - deadline->startTick - ElapsedTicks(*deadline);
      regs.bx = kIdleDeadlineMark;
      regs.cx = static_cast<uint16_t>(std::clamp(left, 0, kMostDeadlineTicks));
    }
    pc::CallInterrupt(static_cast<uint8_t>(interrupt), regs);
  }
}

}  // namespace

void ReleaseTimeSlice() { GiveTimeSliceAway(nullptr); }

void ReleaseTimeSliceFor(int32_t ticks) {
  TickTimer deadline;
  SetTimerTicks(deadline, ticks);
  GiveTimeSliceAway(&deadline);
}

void WaitForTransmitRoom() {
  ComPort& port = *DoorSession.port;
  if (PortDriver.TransmitReady(port)) return;
  TickTimer patience;
  SetTimerSeconds(patience, kSendPatienceSeconds);
  while (!PortDriver.TransmitReady(port)) {
    EndIfCarrierLost();
    if (TimerExpired(patience)) EndForStalledLine();
    ReleaseTimeSlice();
  }
}

void SendByte(uint8_t b) {
  WaitForTransmitRoom();
  PortDriver.TransmitChar(*DoorSession.port, b);
}

void FlushInput() {
  DropKeyboardTypeAhead();
  if (!DoorSession.localMode) FlushReceive(*DoorSession.port);
}

void PurgeOutput() {
  if (!DoorSession.localMode) FlushTransmit(*DoorSession.port);
}

void PurgeAll() {
  PurgeOutput();
  FlushInput();
}
