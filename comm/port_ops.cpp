#include "comm/port.h"
#include "pc/core/interrupts.h"

void FlushReceive(ComPort& port) { PortDriver.FlushBuffers(port, true, false); }
void FlushTransmit(ComPort& port) { PortDriver.FlushBuffers(port, false, true); }

uint16_t ReceiveCount(ComPort& port) {
  uint16_t rxFree = 0, txFree = 0, rxUsed = 0, txUsed = 0;
  PortDriver.BufferStatus(port, rxFree, txFree, rxUsed, txUsed);
  return rxUsed;
}

void EnableHardwareFlow(ComPort& port, uint16_t stopMark, uint16_t resumeMark, uint16_t options) {
  PortDriver.SetHardwareFlow(port, true, stopMark, resumeMark, options);
}

void SetDTR(ComPort& port, bool on) {
  PortDriver.SetModemLines(port, on, (port.modemControl & pc::kMcrRts) != 0);
}

void SetRTS(ComPort& port, bool on) {
  PortDriver.SetModemLines(port, (port.modemControl & pc::kMcrDtr) != 0, on);
}

uint8_t TakeModemStatus(ComPort& port, uint8_t keepMask) {
  uint8_t result;
  {
    pc::InterruptGuard guard;
    port.modemStatus = PortDriver.ReadModemStatus(port);
  }
  result = port.modemStatus;
  {
    pc::InterruptGuard guard;
    port.modemStatus &= keepMask;
  }
  return result;
}

namespace {
constexpr uint8_t kKeepEveryBit = 0xFF;
}  // namespace

bool CarrierDetect(ComPort& port) {
  return (TakeModemStatus(port, kKeepEveryBit) & pc::kMsrDcd) != 0;
}

bool TransmitterEmpty(ComPort& port) {
  port.lineStatus = PortDriver.ReadLineStatus(port);
  return (port.lineStatus & pc::kLsrTransmitterEmpty) != 0;
}

void SetPortFlags(ComPort& port, uint16_t bits) { port.flags |= uint16_t(bits & ~ProtectedFlags); }

void ClearPortFlags(ComPort& port, uint16_t bits) {
  port.flags &= uint16_t(~(bits & ~ProtectedFlags));
}

bool TestPortFlags(ComPort& port, uint16_t bits) { return (port.flags & bits) == bits; }
