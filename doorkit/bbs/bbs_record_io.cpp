#include "doorkit/bbs/bbs_record_io.h"

#include <algorithm>

#include "console/share_mode.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/text_file.h"

QuietFileErrors::QuietFileErrors() : savedChecks_(pc::ioChecks) {
  pc::ioChecks = false;
  savedError_ = pc::IoResult();
}

QuietFileErrors::~QuietFileErrors() {
  pc::IoResult();
  pc::SetIoError(savedError_);
  pc::ioChecks = savedChecks_;
}

bool OpenWithRetries(pc::RecordFile& file, const PString& name, uint32_t recordSize,
                     bool othersRead, bool othersWrite) {
  SetShareMode(othersRead, othersWrite);
  if (name.empty() || name.size() > pc::kMaxFileNameChars) return false;
  pc::Assign(file, name.view());
  for (int attempt = 0; attempt < kBbsOpenAttempts; ++attempt) {
    pc::Reset(file, recordSize);
    if (pc::IoResult() == 0) return true;
  }
  return false;
}

uint32_t ReadZeroFilledRecord(pc::RecordFile& file, uint8_t* record) {
  std::fill(record, record + file.recordSize, uint8_t{0});
  uint32_t count = pc::ReadRecord(file, record);
  pc::IoResult();
  return count;
}
