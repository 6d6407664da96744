#include "doorkit/bbs/bbs_call_counter.h"

#include "doorkit/bbs/bbs_record_io.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/session.h"

namespace {

constexpr std::string_view kCallCounterFileName = "BBS.DAT";

bool ReadCallCounter(uint8_t* record) {
  // With a text drop file the kit's own files are not read.
  if (DoorSession.textDropFile) return false;
  QuietFileErrors quiet;
  pc::RecordFile file;
  if (!OpenWithRetries(file, DoorSession.bbsDirectory + kCallCounterFileName,
                       kCallCounterRecordSize, true, false)) {
    return false;
  }
  uint32_t count = ReadZeroFilledRecord(file, record);
  pc::Close(file);
  return count == kCallCounterRecordSize;
}

}  // namespace

std::optional<int32_t> TotalCalls() {
  uint8_t record[kCallCounterRecordSize];
  if (!ReadCallCounter(record)) return std::nullopt;
  return RecordDword(record, kCallCounterRecordSize, kTotalCallsOffset);
}

std::optional<uint16_t> TodayCalls() {
  uint8_t record[kCallCounterRecordSize];
  if (!ReadCallCounter(record)) return std::nullopt;
  return RecordWord(record, kCallCounterRecordSize, kTodayCallsOffset);
}
