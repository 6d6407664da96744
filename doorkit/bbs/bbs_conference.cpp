#include <algorithm>

#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/bbs_record_io.h"
#include "doorkit/session.h"
#include "pc/runtime/io_result.h"

bool LoadConference(uint8_t k) {
  // With a text drop file the kit's own files are not read.
  if (k > kMaxConference || DoorSession.textDropFile) return false;
  QuietFileErrors quiet;
  pc::RecordFile file;
  if (!OpenWithRetries(file, DoorSession.bbsDirectory + kConferenceFileName, kConferenceRecordSize,
                       true, false)) {
    return false;
  }
  // Conferences 0 and 1 are both the first record.
  if (k > 1) pc::Seek(file, k - 1u);
  bool moved = pc::IoResult() == 0;
  uint8_t record[kConferenceRecordSize];
  uint32_t count = moved ? ReadZeroFilledRecord(file, record) : 0;
  pc::Close(file);
  pc::IoResult();
  if (count != kConferenceRecordSize) return false;
  std::copy(record, record + kConferenceRecordSize, DoorSession.conferenceRecord);
  return true;
}
