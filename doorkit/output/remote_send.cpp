// The remote side of the output path and the purges of both sides.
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
}  // namespace

void ReleaseTimeSlice() {
  // Both calls every time: without a multitasker they return with no effect.
  pc::Regs regs;
  regs.ax = kMultitaskerYield;
  pc::CallInterrupt(kSystemServices, regs);
  regs = {};
  regs.ax = kReleaseVmTimeSlice;
  pc::CallInterrupt(kMultiplex, regs);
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
