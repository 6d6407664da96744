#include "comm/null_driver.h"

#include "comm/port.h"

namespace {

void NoDriver() { CommStatus = kCommNoDriver; }

// The open operations leave the caller's reference untouched.
void NullOpenPortFull(ComPort*&, uint8_t, int32_t, uint8_t, uint8_t, uint8_t, uint16_t, uint16_t,
                      uint16_t) {
  NoDriver();
}
void NullOpenPort(ComPort*&, uint8_t, uint16_t, uint16_t) { NoDriver(); }
void NullClosePort(ComPort*&) { NoDriver(); }
void NullSetLine(ComPort&, int32_t, uint8_t, uint8_t, uint8_t) { NoDriver(); }
void NullGetLine(ComPort&, int32_t&, uint8_t&, uint8_t&, uint8_t&, bool) { NoDriver(); }
void NullSetModemLines(ComPort&, bool, bool) { NoDriver(); }
void NullGetModemLines(ComPort&, bool&, bool&) { NoDriver(); }
void NullReceiveChar(ComPort&, uint8_t&) { NoDriver(); }
void NullPeekChar(ComPort&, uint8_t&, uint16_t) { NoDriver(); }
void NullTransmitChar(ComPort&, uint8_t) { NoDriver(); }
void NullStartTransmitter(ComPort&) { NoDriver(); }
bool NullReady(ComPort&) {
  NoDriver();
  return false;
}
void NullSendBreak(ComPort&) { NoDriver(); }
void NullActivatePort(ComPort&, bool) { NoDriver(); }
void NullSaveUartState(ComPort&, UartState&) { NoDriver(); }
void NullRestoreUartState(ComPort&, const UartState&) { NoDriver(); }
uint8_t NullStatus(ComPort&) {
  NoDriver();
  return 0;
}
void NullSetHardwareFlow(ComPort&, bool, uint16_t, uint16_t, uint16_t) { NoDriver(); }
void NullSetSoftwareFlow(ComPort&, bool, uint16_t, uint16_t, uint8_t) { NoDriver(); }
void NullSetFlowChars(ComPort&, uint8_t, uint8_t, bool) { NoDriver(); }
void NullBufferStatus(ComPort&, uint16_t&, uint16_t&, uint16_t&, uint16_t&) { NoDriver(); }
void NullFlushBuffers(ComPort&, bool, bool) { NoDriver(); }
void NullSetPortAddress(uint8_t, uint16_t, uint8_t, uint8_t) { NoDriver(); }

}  // namespace

void InstallNullDriver() {
  PortDriver.OpenPortFull = NullOpenPortFull;
  PortDriver.OpenPort = NullOpenPort;
  PortDriver.ClosePort = NullClosePort;
  PortDriver.SetLine = NullSetLine;
  PortDriver.GetLine = NullGetLine;
  PortDriver.SetModemLines = NullSetModemLines;
  PortDriver.GetModemLines = NullGetModemLines;
  PortDriver.ReceiveChar = NullReceiveChar;
  PortDriver.PeekChar = NullPeekChar;
  PortDriver.TransmitChar = NullTransmitChar;
  PortDriver.StartTransmitter = NullStartTransmitter;
  PortDriver.ReceiveReady = NullReady;
  PortDriver.TransmitReady = NullReady;
  PortDriver.SendBreak = NullSendBreak;
  PortDriver.ActivatePort = NullActivatePort;
  PortDriver.DeactivatePort = NullActivatePort;
  PortDriver.SaveUartState = NullSaveUartState;
  PortDriver.RestoreUartState = NullRestoreUartState;
  // Slot 18, the error report, keeps what the previous driver put there.
  PortDriver.ReadLineStatus = NullStatus;
  PortDriver.ReadModemStatus = NullStatus;
  PortDriver.SetHardwareFlow = NullSetHardwareFlow;
  PortDriver.HardwareFlowState = NullStatus;
  PortDriver.SetSoftwareFlow = NullSetSoftwareFlow;
  PortDriver.SoftwareFlowState = NullStatus;
  PortDriver.SetFlowChars = NullSetFlowChars;
  PortDriver.BufferStatus = NullBufferStatus;
  PortDriver.FlushBuffers = NullFlushBuffers;
  PortDriver.SetPortAddress = NullSetPortAddress;
}
