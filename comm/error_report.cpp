#include "comm/port.h"

void IgnorePortError(uint32_t, uint16_t&) {}
bool NeverAbort() { return false; }

void ReportError(ComPort& port, uint16_t code) {
  CommStatus = code;
  if (port.errorProc != nullptr && port.errorProc != IgnorePortError) {
    // The handler may change its copy; CommStatus keeps the code reported.
    uint16_t handlerCode = code;
    port.errorProc(port.errorData, handlerCode);
  }
  if (port.stripClass) CommStatus = CommStatus % kReportedClass;
}
