#include "doorkit/session.h"

#include "doorkit/bbs/record_fields.h"

DoorSessionState DoorSession;

void ResetDoorSession() { DoorSession = DoorSessionState{}; }

PString BbsColour(int n) {
  return RecordString(DoorSession.configRecord, kConfigRecordSize, kBbsColourOffsets[n - 1]);
}

void SetBbsColour(int n, const PString& sequence) {
  SetRecordString(DoorSession.configRecord, kConfigRecordSize, kBbsColourOffsets[n - 1],
                  kBbsColourCapacity, sequence);
}
