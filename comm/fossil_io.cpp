#include "comm/fossil_driver.h"
#include "comm/fossil_internal.h"

namespace {

constexpr uint8_t kNoByte = 0xFF;
constexpr uint8_t kPeekNothing = 0xFF;  // AH of function 0Ch with nothing waiting
constexpr uint16_t kNotTaken = 0;
constexpr uint16_t kAllFree = 0xFFFF;
constexpr uint32_t kRoomyPercent = 90;

void SetModemLines(ComPort& port, bool dtr, bool rts) {
  fossilRegisters.set_al(dtr ? 1 : 0);
  FossilCall(port, kFossilSetDtr);
  // Only DTR reaches the FOSSIL; RTS is recorded.
  port.modemControl = uint8_t((port.modemControl & ~(pc::kMcrDtr | pc::kMcrRts)) |
                              (dtr ? pc::kMcrDtr : 0) | (rts ? pc::kMcrRts : 0));
}

void GetModemLines(ComPort& port, bool& dtr, bool& rts) {
  ReportError(port, Reported(kCommNotWithFossil));
  dtr = true;
  rts = true;
}

bool ReceiveReady(ComPort& port) {
  FossilStatus(port);
  return fossilRegisters.ah() & kFossilDataReady;
}

bool TransmitReady(ComPort& port) {
  FossilStatus(port);
  return fossilRegisters.ah() & kFossilRoomForOutput;
}

void ReceiveChar(ComPort& port, uint8_t& byte) {
  CommStatus = kCommOk;
  if (!ReceiveReady(port)) {
    ReportError(port, Reported(kCommNothingReceived));
    return;
  }
  FossilCall(port, kFossilReceiveWait);
  if ((fossilRegisters.ah() & kFossilReceiveFailed) == kFossilReceiveFailed) {
    byte = kNoByte;
    ReportError(port, Reported(kCommTimeout));
    return;
  }
  byte = fossilRegisters.al();
  port.lineStatus = fossilRegisters.ah();
}

void PeekChar(ComPort& port, uint8_t& byte, uint16_t position) {
  if (position != 1) {
    byte = kNoByte;
    ReportError(port, Reported(kCommBadArgument));
    return;
  }
  FossilCall(port, kFossilPeek);
  if (fossilRegisters.ah() == kPeekNothing) {
    ReportError(port, Reported(kCommNothingReceived));
    return;
  }
  CommStatus = kCommOk;
  byte = fossilRegisters.al();
}

void TransmitChar(ComPort& port, uint8_t byte) {
  CommStatus = kCommOk;
  bool wait = port.flags & FossilTxWait;
  fossilRegisters.set_al(byte);
  FossilCall(port, wait ? kFossilTransmitWait : kFossilTransmitNoWait);
  if (!wait && fossilRegisters.ax == kNotTaken) {
    ReportError(port, Reported(kCommDataLost));
    return;
  }
  port.modemStatus = fossilRegisters.al();
  port.lineStatus = fossilRegisters.ah();
}

void NotWithFossil(ComPort& port) { ReportError(port, Reported(kCommNotWithFossil)); }
void SetFlowChars(ComPort& port, uint8_t, uint8_t, bool) { NotWithFossil(port); }
void LeaveToTheFossil(ComPort&, bool) {}
void FossilStartsItself(ComPort&) {}
void SaveUartState(ComPort&, UartState&) {}
void RestoreUartState(ComPort&, const UartState&) {}

uint8_t ReadLineStatus(ComPort& port) {
  FossilStatus(port);
  return port.lineStatus;
}

uint8_t ReadModemStatus(ComPort& port) {
  FossilStatus(port);
  return port.modemStatus;
}

uint8_t SoftwareFlowBits(uint8_t options) {
  return uint8_t(((options & kSwFlowObeyXoff) ? kFossilObeyXoff : 0) |
                 ((options & kSwFlowSendXoff) ? kFossilSendXoff : 0));
}

void SetHardwareFlow(ComPort& port, bool on, uint16_t, uint16_t, uint16_t options) {
  constexpr uint16_t kRtsAndCts = 0x0A;  // throttle with RTS, send only on CTS
  CommStatus = kCommOk;
  if (on && (options & kRtsAndCts) != kRtsAndCts) {
    ReportError(port, kCommBadArgument);
    return;
  }
  fossilRegisters.set_al(uint8_t((on ? kFossilCtsRts : 0) | SoftwareFlowBits(port.swFlowOptions)));
  FossilCall(port, kFossilFlowControl);
  port.mcrFlowMask = on ? 1 : 0;
}

uint8_t HardwareFlowState(ComPort& port) { return port.mcrFlowMask == 1 ? 1 : 0; }

void SetSoftwareFlow(ComPort& port, bool on, uint16_t, uint16_t, uint8_t options) {
  CommStatus = kCommOk;
  uint8_t hardware = port.mcrFlowMask == 1 ? kFossilCtsRts : 0;
  fossilRegisters.set_al(uint8_t(hardware | (on ? SoftwareFlowBits(options) : 0)));
  FossilCall(port, kFossilFlowControl);
  port.swFlowOptions = on ? options : 0;
}

uint8_t SoftwareFlowState(ComPort& port) { return port.swFlowOptions != 0 ? 1 : 0; }

void BufferStatus(ComPort& port, uint16_t& rxFree, uint16_t& txFree, uint16_t& rxUsed,
                  uint16_t& txUsed) {
  FossilInfo info = FossilDriverInfo(port);
  bool slack = port.flags & FossilTxSlack;
  rxFree = info.inputFree;
  if (port.flags & FossilExactTxFree) {
    txFree = slack && info.outputFree == uint16_t(info.outputSize - 1) ? info.outputSize
                                                                       : info.outputFree;
  } else {
    // Room only when the output buffer is nearly empty.
    bool roomy =
        info.outputSize != 0 && uint32_t(info.outputFree) * 100 / info.outputSize > kRoomyPercent;
    txFree = roomy ? kAllFree : 0;
  }
  rxUsed = uint16_t(info.inputSize - info.inputFree);
  txUsed = uint16_t(info.outputSize - info.outputFree);
  if (slack && txUsed == 1) txUsed = 0;
}

void FlushBuffers(ComPort& port, bool receive, bool transmit) {
  if (receive) FossilCall(port, kFossilPurgeInput);
  if (transmit) FossilCall(port, kFossilPurgeOutput);
}

void SetPortAddress(uint8_t, uint16_t, uint8_t, uint8_t) {
  CommStatus = Reported(kCommNotWithFossil);
}

}  // namespace

void InstallFossilDriver() {
  PortDriver.OpenPortFull = FossilOpenPortFull;
  PortDriver.OpenPort = FossilOpenPort;
  PortDriver.ClosePort = FossilClosePort;
  PortDriver.SetLine = FossilSetLine;
  PortDriver.GetLine = FossilGetLine;
  PortDriver.SetModemLines = SetModemLines;
  PortDriver.GetModemLines = GetModemLines;
  PortDriver.ReceiveChar = ReceiveChar;
  PortDriver.PeekChar = PeekChar;
  PortDriver.TransmitChar = TransmitChar;
  // The FOSSIL starts its own transmitter; the slot must not keep the UART
  // driver's, which would program a UART at base 0 for a FOSSIL port.
  PortDriver.StartTransmitter = FossilStartsItself;
  PortDriver.ReceiveReady = ReceiveReady;
  PortDriver.TransmitReady = TransmitReady;
  PortDriver.SendBreak = NotWithFossil;
  PortDriver.ActivatePort = LeaveToTheFossil;
  PortDriver.DeactivatePort = LeaveToTheFossil;
  PortDriver.SaveUartState = SaveUartState;
  PortDriver.RestoreUartState = RestoreUartState;
  PortDriver.ReportError = ReportError;
  PortDriver.ReadLineStatus = ReadLineStatus;
  PortDriver.ReadModemStatus = ReadModemStatus;
  PortDriver.SetHardwareFlow = SetHardwareFlow;
  PortDriver.HardwareFlowState = HardwareFlowState;
  PortDriver.SetSoftwareFlow = SetSoftwareFlow;
  PortDriver.SoftwareFlowState = SoftwareFlowState;
  PortDriver.SetFlowChars = SetFlowChars;
  PortDriver.BufferStatus = BufferStatus;
  PortDriver.FlushBuffers = FlushBuffers;
  PortDriver.SetPortAddress = SetPortAddress;
}
