#include "comm/uart_driver.h"
#include "comm/uart_internal.h"

namespace {

// Hardware flow options.
constexpr uint16_t kFlowThrottleDtr = 0x01;
constexpr uint16_t kFlowThrottleRts = 0x02;
constexpr uint16_t kFlowGateDsr = 0x04;
constexpr uint16_t kFlowGateCts = 0x08;
constexpr uint16_t kFlowDtrLow = 0x10;
constexpr uint16_t kFlowRtsLow = 0x20;
constexpr uint16_t kFlowDsrLow = 0x40;
constexpr uint16_t kFlowCtsLow = 0x80;

constexpr uint16_t kMinMark = 10;

// Flow states reported by the two state operations.
constexpr uint8_t kFlowOff = 0;
constexpr uint8_t kFlowOn = 1;
constexpr uint8_t kFlowSendHeld = 2;
constexpr uint8_t kFlowReceiveHeld = 3;
constexpr uint8_t kFlowBothHeld = 4;

bool MarksInRange(const ComPort& port, uint16_t stopMark, uint16_t resumeMark) {
  return stopMark >= kMinMark && stopMark <= port.rxSize && resumeMark >= kMinMark &&
         resumeMark <= stopMark;
}

}  // namespace

void UartSetHardwareFlow(ComPort& port, bool on, uint16_t stopMark, uint16_t resumeMark,
                         uint16_t options) {
  CommStatus = kCommOk;
  if (!on) {
    port.mcrFlowMask = 0;
    port.msrGate = 0;
    return;
  }
  if (options == 0) {
    ReportError(port, Reported(kCommBadArgument));
    return;
  }
  if ((options & (kFlowThrottleDtr | kFlowThrottleRts)) &&
      !MarksInRange(port, stopMark, resumeMark)) {
    ReportError(port, Reported(kCommOutOfRange));
    return;
  }
  port.msrRequired = 0;
  port.msrGate = 0;
  if (options & kFlowGateDsr) {
    port.msrGate = pc::kMsrDsr;
    port.msrRequired |= pc::kMsrDsr;
    if (options & kFlowDsrLow) port.msrRequired &= uint8_t(~pc::kMsrDsr);
  }
  if (options & kFlowGateCts) {
    port.msrGate |= pc::kMsrCts;
    port.msrRequired |= pc::kMsrCts;
    if (options & kFlowCtsLow) port.msrRequired &= uint8_t(~pc::kMsrCts);
  }
  port.mcrGoLevels = 0;
  port.mcrFlowMask = 0;
  if (options & kFlowThrottleDtr) {
    port.mcrFlowMask = pc::kMcrDtr;
    port.mcrGoLevels = pc::kMcrDtr;
    if (options & kFlowDtrLow) port.mcrGoLevels &= uint8_t(~pc::kMcrDtr);
  }
  if (options & kFlowThrottleRts) {
    port.mcrFlowMask |= pc::kMcrRts;
    port.mcrGoLevels |= pc::kMcrRts;
    if (options & kFlowRtsLow) port.mcrGoLevels &= uint8_t(~pc::kMcrRts);
  }
  port.hwStopMark = stopMark;
  port.hwResumeMark = resumeMark;
}

uint8_t UartHardwareFlowState(ComPort& port) {
  if (port.mcrFlowMask == 0 && port.msrGate == 0) return kFlowOff;
  bool sendHeld = port.txHeld == kTxHeldByLines;
  if (port.rxBlocked && sendHeld) return kFlowBothHeld;
  if (sendHeld) return kFlowSendHeld;
  if (port.rxBlocked) return kFlowReceiveHeld;
  return kFlowOn;
}

void UartSetSoftwareFlow(ComPort& port, bool on, uint16_t stopMark, uint16_t resumeMark,
                         uint8_t options) {
  CommStatus = kCommOk;
  if (!on) {
    port.swFlowOptions = 0;
    return;
  }
  if ((options & kSwFlowSendXoff) && !MarksInRange(port, stopMark, resumeMark)) {
    ReportError(port, Reported(kCommOutOfRange));
    return;
  }
  port.swFlowOptions = options;
  port.swStopMark = stopMark;
  port.swResumeMark = resumeMark;
  port.heldByXoff = false;
  port.xoffSent = false;
}

uint8_t UartSoftwareFlowState(ComPort& port) {
  if (port.swFlowOptions == 0) return kFlowOff;
  if (port.xoffSent && port.heldByXoff) return kFlowBothHeld;
  if (port.xoffSent) return kFlowReceiveHeld;
  if (port.heldByXoff) return kFlowSendHeld;
  return kFlowOn;
}

void UartSetFlowChars(ComPort& port, uint8_t xon, uint8_t xoff, bool resume) {
  if (resume && port.heldByXoff) {
    port.heldByXoff = false;
    if (port.txCount > 0) UartStartTransmitter(port);
  }
  if (xon != xoff) {
    port.xonChar = xon;
    port.xoffChar = xoff;
  }
}
