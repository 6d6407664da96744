#include "doorkit/session.h"

#include <string>

#include "console/ansi_sequence.h"
#include "doorkit/bbs/record_fields.h"

namespace {
constexpr uint8_t kDefaultBbsColours[kBbsColourCount] = {7, 9, 15, 1, 14, 11};
}  // namespace

DoorSessionState DoorSession;

void ResetDoorSession() { DoorSession = DoorSessionState{}; }

PString BbsColour(int n) {
  return RecordString(DoorSession.configRecord, kConfigRecordSize, kBbsColourOffsets[n - 1]);
}

void SetBbsColour(int n, const PString& sequence) {
  SetRecordString(DoorSession.configRecord, kConfigRecordSize, kBbsColourOffsets[n - 1],
                  kBbsColourCapacity, sequence);
}

void SetDefaultBbsColours() {
  for (int i = 0; i < kBbsColourCount; ++i) {
    SetBbsColour(i + 1, PString(std::string(AnsiForeground(kDefaultBbsColours[i]).view()) + "m"));
  }
}
