#include "doorkit/input/carrier.h"

#include <string>

#include "comm/port.h"
#include "doorkit/output/output.h"
#include "doorkit/output/standard_output.h"
#include "doorkit/session.h"
#include "doorkit/visit_log.h"
#include "pc/runtime/exit.h"

namespace {
constexpr int kNoCarrierLevel = 99;
}

bool CarrierLost() { return DoorSession.carrierCheck && !CarrierDetect(*DoorSession.port); }

void EndIfCarrierLost() {
  if (!CarrierLost()) return;
  WriteStandardOutputLine("No carrier..., Exiting with error level 99.");
  LogError("No carrier..., Exiting with error level 99.");
  NoteEndReason("carrier lost");
  pc::Halt(kNoCarrierLevel);
}

void EndForStalledLine() {
  WriteStandardOutputLine("Line stalled..., Exiting with error level 99.");
  LogError("Line stalled: no room to send for " + std::to_string(kSendPatienceSeconds) +
           " seconds..., Exiting with error level 99.");
  NoteEndReason("the line took no output for " + std::to_string(kSendPatienceSeconds) + " seconds");
  pc::Halt(kNoCarrierLevel);
}
