#include "doorkit/link/drain_output.h"

#include "base/timers.h"
#include "comm/port.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"

namespace {

// Bytes still to send as the driver counts them: the UART driver's ring, or
// all that the FOSSIL holds.
uint16_t OutputLeft(ComPort& port) {
  uint16_t rxFree = 0, txFree = 0, rxUsed = 0, txUsed = 0;
  PortDriver.BufferStatus(port, rxFree, txFree, rxUsed, txUsed);
  return txUsed;
}

// The last bytes in the UART and the host line show only in the
// transmitter-empty bit, not in a count.
bool OutputGone(ComPort& port) { return OutputLeft(port) == 0 && TransmitterEmpty(port); }

}  // namespace

void DrainOutput() {
  if (DoorSession.localMode || DoorSession.port == nullptr) return;
  ComPort& port = *DoorSession.port;
  TickTimer patience;
  SetTimerTicks(patience, kDrainPatienceTicks);
  uint16_t left = OutputLeft(port);
  while (CarrierDetect(port) && !OutputGone(port) && !TimerExpired(patience)) {
    ReleaseTimeSlice();
    uint16_t now = OutputLeft(port);
    if (now < left) SetTimerTicks(patience, kDrainPatienceTicks);
    left = now;
  }
}
