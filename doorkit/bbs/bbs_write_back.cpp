#include "doorkit/bbs/bbs_write_back.h"

#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/bbs_record_io.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/input/time_left.h"
#include "doorkit/session.h"
#include "pc/runtime/io_result.h"

namespace {

void WriteFirstRecord(const PString& name, const uint8_t* record, uint16_t recordSize) {
  pc::RecordFile file;
  bool opened = false;
  {
    QuietFileErrors quiet;
    opened = OpenWithRetries(file, name, recordSize, false, false);
  }
  if (!opened) return;
  pc::WriteRecord(file, record);
  pc::Close(file);
}

}  // namespace

void WriteBackBbsFiles() {
  // The BBS that wrote a text drop file does not read it back.
  if (DoorSession.textDropFile) return;
  // The program is ending: an error it left unread must not stop the
  // writes, and a write that fails is reported whatever checking the
  // program had chosen.
  pc::IoResult();
  pc::ioChecks = true;
  if (DoorSession.dropFileLoaded) {
    if (DoorSession.timeLimitActive) {
      SetRecordWord(DoorSession.dropRecord, kDropRecordSize, kDropTimeLeft,
                    static_cast<uint16_t>(TimeLeft()));
    }
    WriteFirstRecord(NodeFileName(kDropFileBase), DoorSession.dropRecord, kDropRecordSize);
  }
  if (DoorSession.configLoaded) {
    WriteFirstRecord(NodeFileName(kConfigFileBase), DoorSession.configRecord, kConfigRecordSize);
  }
}
