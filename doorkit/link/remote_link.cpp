#include "doorkit/link/remote_link.h"

#include "base/timers.h"
#include "comm/fossil_driver.h"
#include "comm/modem.h"
#include "comm/port.h"
#include "comm/port_waits.h"
#include "comm/uart_driver.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/link/fatal_error.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "pc/runtime/exit.h"

namespace {

constexpr uint16_t kDropPortNumber = DropOffset("port");
constexpr uint16_t kDropDriver = DropOffset("driver");
constexpr uint16_t kConfigIrq = ConfigOffset("irq");
constexpr uint16_t kConfigBase = ConfigOffset("base");

constexpr uint8_t kFirstPortNumber = 1;
constexpr uint8_t kLastPortNumber = 8;
constexpr uint16_t kLowByteMask = 0xFF;

// The FIFO is switched on with this trigger when the BBS left it off.
constexpr uint8_t kLinkFifoTrigger = 8;

// RTS throttles the caller above 4000 buffered bytes and lets it go again
// below 500; the door sends only while CTS is high.
constexpr uint16_t kFlowStopMark = 4000;
constexpr uint16_t kFlowResumeMark = 500;
constexpr uint16_t kFlowRtsCtsOptions = 0x0A;

// With the FOSSIL: a transmit waits for room, and one byte left in the
// FOSSIL's buffer counts as empty.
constexpr uint16_t kFossilLinkFlags = FossilTxWait | FossilTxSlack;

// What the transmit ring may still hold at the end: up to 10 ticks to
// drain it.
constexpr uint16_t kExitDrainTicks = 10;

constexpr int kEndSessionLevel = 0;

// The UART's FIFO as the BBS left it: the link turns it on for the call,
// and the close turns it off again when it was off. Its trigger level
// cannot be read back, so one that was on is left on.
struct LinkFifo {
  uint16_t base = 0;
  bool switchedOn = false;
};
LinkFifo linkFifo;

void FailOpen(uint16_t status) {
  FatalError(PString("Failed to open port..."), static_cast<uint8_t>(status & kLowByteMask));
}

// Interrupt line and base address from the configuration, for the UART
// only and only when both are given and the line has a vector.
void UseConfiguredAddress(uint8_t index) {
  uint8_t irq = RecordByte(DoorSession.configRecord, kConfigRecordSize, kConfigIrq);
  uint16_t base = RecordWord(DoorSession.configRecord, kConfigRecordSize, kConfigBase);
  uint8_t vector = IrqVector(irq);
  if (irq == 0 || base == 0 || vector == 0) return;
  PortDriver.SetPortAddress(index, base, irq, vector);
}

// The FIFO is set before the open saves the UART's state, so the door's
// interrupt handler works with it for the whole call.
void PrepareFifo(uint8_t index) {
  uint16_t base = portBaseTable[index];
  linkFifo = LinkFifo{base, false};
  DetectUartType(base, false);
  if (!FifoEnabled(base)) {
    SetFifo(base, true, kLinkFifoTrigger);
    linkFifo.switchedOn = FifoEnabled(base);
  }
}

// The ring first, then what the UART (or the FOSSIL) still holds: the close
// resets the FIFO, and a FOSSIL keeps no count in the ring fields, so a
// drained ring alone would still lose the last characters.
void DrainForClose(ComPort& port) {
  TickTimer timer;
  SetTimerTicks(timer, kExitDrainTicks);
  DrainTransmit(port, kExitDrainTicks);
  while (!TransmitterEmpty(port) && !TimerExpired(timer)) ReleaseTimeSlice();
}

}  // namespace

uint8_t IrqVector(uint8_t irq) {
  if (irq < kFirstPortIrq || irq > kLastPortIrq) return 0;
  return irqVectorTable[irq - kFirstPortIrq];
}

void OpenRemoteLink() {
  DoorSession.port = nullptr;
  linkFifo = LinkFifo{};
  if (RecordByte(DoorSession.dropRecord, kDropRecordSize, kDropDriver) == kFossilDriverByte) {
    InstallFossilDriver();
    DoorSession.uartInUse = false;
  } else {
    InstallUartDriver();
    DoorSession.uartInUse = true;
  }
  // carrierCheck stays as the switches left it: on, unless "-C" was given.

  uint8_t number = RecordByte(DoorSession.dropRecord, kDropRecordSize, kDropPortNumber);
  // A port number beyond COM1-COM8 names no port either driver serves here.
  if (number < kFirstPortNumber || number > kLastPortNumber) FailOpen(kCommOutOfRange);
  uint8_t index = static_cast<uint8_t>(number - kFirstPortNumber);

  if (DoorSession.uartInUse) {
    UseConfiguredAddress(index);
    PrepareFifo(index);
  }
  PortDriver.OpenPort(DoorSession.port, index, DoorSession.receiveBufferSize,
                      DoorSession.transmitBufferSize);
  if (CommStatus != kCommOk || DoorSession.port == nullptr) FailOpen(CommStatus);
  ComPort& port = *DoorSession.port;
  if (DoorSession.carrierCheck && !CarrierDetect(port)) {
    FatalError(PString("No carrier..."), kNoCarrierLevel);
  }
  if (!DoorSession.uartInUse) SetPortFlags(port, kFossilLinkFlags);
  SetDTR(port, true);
  SetRTS(port, true);
  EnableHardwareFlow(port, kFlowStopMark, kFlowResumeMark, kFlowRtsCtsOptions);
  CreateModem(DoorSession.modem, port);
  // Closing the port must not drop DTR and RTS: the BBS keeps the caller.
  if (TestPortFlags(port, DropLinesOnClose)) ClearPortFlags(port, DropLinesOnClose);
}

void CloseRemoteLink() {
  PortDriver.ClosePort(DoorSession.port);
  DoorSession.port = nullptr;
  DoorSession.carrierCheck = false;
  if (linkFifo.switchedOn) SetFifo(linkFifo.base, false, 0);
  linkFifo = LinkFifo{};
}

void ShutDownRemoteLink() {
  if (DoorSession.port != nullptr) {
    ComPort& port = *DoorSession.port;
    if (CarrierDetect(port) && !TransmitterEmpty(port)) DrainForClose(port);
    FlushReceive(port);
    CloseRemoteLink();
  }
  DisposeModem(DoorSession.modem);
}

void SuspendRemoteLink() {
  if (DoorSession.localMode || DoorSession.port == nullptr) return;
  // What is waiting to be sent reaches the caller first: with the port's
  // interrupt out, a paced line would keep it in the ring until after the
  // shell, where the purge throws it away.
  ComPort& port = *DoorSession.port;
  if (CarrierDetect(port) && !TransmitterEmpty(port)) DrainForClose(port);
  PortDriver.SaveUartState(*DoorSession.port, DoorSession.shellPortState);
  PortDriver.DeactivatePort(*DoorSession.port, true);
}

void ResumeRemoteLink() {
  if (DoorSession.localMode || DoorSession.port == nullptr) return;
  PortDriver.RestoreUartState(*DoorSession.port, DoorSession.shellPortState);
  PortDriver.ActivatePort(*DoorSession.port, true);
}

void EndSession() {
  if (!DoorSession.localMode && DoorSession.modem != nullptr) {
    // The last words (time expired, inactivity) go out before the line drops.
    ComPort& port = *DoorSession.modem->port;
    if (CarrierDetect(port) && !TransmitterEmpty(port)) DrainForClose(port);
    HangUp(*DoorSession.modem, 0, true);
  }
  pc::Halt(kEndSessionLevel);
}
