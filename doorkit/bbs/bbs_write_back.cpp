#include "doorkit/bbs/bbs_write_back.h"

#include <string>

#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/bbs_record_io.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/input/time_left.h"
#include "doorkit/session.h"
#include "doorkit/visit_log.h"
#include "pc/runtime/io_result.h"

namespace {

// False when the file would not open; a failing write is a run-time error.
bool WriteFirstRecord(const PString& name, const uint8_t* record, uint16_t recordSize) {
  pc::RecordFile file;
  bool opened = false;
  {
    QuietFileErrors quiet;
    opened = OpenWithRetries(file, name, recordSize, false, false);
  }
  if (!opened) return false;
  pc::WriteRecord(file, record);
  pc::Close(file);
  return true;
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
    int16_t minutesLeft = 0;
    if (DoorSession.timeLimitActive) {
      minutesLeft = TimeLeft();
      SetRecordWord(DoorSession.dropRecord, kDropRecordSize, kDropTimeLeft,
                    static_cast<uint16_t>(minutesLeft));
    }
    PString name = NodeFileName(kDropFileBase);
    if (!WriteFirstRecord(name, DoorSession.dropRecord, kDropRecordSize)) {
      LogError("the drop file " + name.str() + " could not be written back");
    } else if (DoorSession.timeLimitActive) {
      LogLine("time left written back to " + name.str() + ": " + std::to_string(minutesLeft) +
              " minutes");
    } else {
      LogLine("drop file " + name.str() + " written back, its time left unchanged (no time limit)");
    }
  }
  if (DoorSession.configLoaded) {
    PString name = NodeFileName(kConfigFileBase);
    if (!WriteFirstRecord(name, DoorSession.configRecord, kConfigRecordSize))
      LogError("the configuration " + name.str() + " could not be written back");
  }
}
