#include "comm/uart_driver.h"

#include "comm/uart_internal.h"
#include "pc/runtime/exit.h"

namespace {

pc::ExitProcedure exitBeforeUartDriver = nullptr;

// The driver keeps its step in the exit chain; it only passes on.
void UartDriverExit() { pc::exitProc = exitBeforeUartDriver; }

}  // namespace

void InstallUartDriver() {
  PortDriver.OpenPortFull = UartOpenPortFull;
  PortDriver.OpenPort = UartOpenPort;
  PortDriver.ClosePort = UartClosePort;
  PortDriver.SetLine = UartSetLine;
  PortDriver.GetLine = UartGetLine;
  PortDriver.SetModemLines = UartSetModemLines;
  PortDriver.GetModemLines = UartGetModemLines;
  PortDriver.ReceiveChar = UartReceiveChar;
  PortDriver.PeekChar = UartPeekChar;
  PortDriver.TransmitChar = UartTransmitChar;
  PortDriver.StartTransmitter = UartStartTransmitter;
  PortDriver.ReceiveReady = UartReceiveReady;
  PortDriver.TransmitReady = UartTransmitReady;
  PortDriver.SendBreak = UartSendBreak;
  PortDriver.ActivatePort = UartActivatePort;
  PortDriver.DeactivatePort = UartDeactivatePort;
  PortDriver.SaveUartState = UartSaveUartState;
  PortDriver.RestoreUartState = UartRestoreUartState;
  PortDriver.ReportError = ReportError;
  PortDriver.ReadLineStatus = UartReadLineStatus;
  PortDriver.ReadModemStatus = UartReadModemStatus;
  PortDriver.SetHardwareFlow = UartSetHardwareFlow;
  PortDriver.HardwareFlowState = UartHardwareFlowState;
  PortDriver.SetSoftwareFlow = UartSetSoftwareFlow;
  PortDriver.SoftwareFlowState = UartSoftwareFlowState;
  PortDriver.SetFlowChars = UartSetFlowChars;
  PortDriver.BufferStatus = UartBufferStatus;
  PortDriver.FlushBuffers = UartFlushBuffers;
  PortDriver.SetPortAddress = UartSetPortAddress;
}

void InitUartDriver() {
  ResetUartTables();
  FreeAllInterruptEntries();
  InstallUartDriver();
  if (pc::exitProc == UartDriverExit) return;
  exitBeforeUartDriver = pc::exitProc;
  pc::exitProc = UartDriverExit;
}
