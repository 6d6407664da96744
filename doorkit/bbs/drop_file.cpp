#include "console/file_exists.h"
#include "doorkit/bbs/bbs_files.h"
#include "doorkit/bbs/bbs_record_io.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/bbs/text_drop_file.h"
#include "doorkit/input/time_left.h"
#include "doorkit/session.h"

namespace {

// Reads the first record of a BBS file into `record`, granting others to
// read it meanwhile; false when the file is missing or stays locked.
bool ReadFirstRecord(const PString& name, uint8_t* record, uint16_t recordSize) {
  if (!FileExists(name)) return false;
  QuietFileErrors quiet;
  pc::RecordFile file;
  if (!OpenWithRetries(file, name, recordSize, true, false)) return false;
  ReadZeroFilledRecord(file, record);
  pc::Close(file);
  return true;
}

}  // namespace

void ReadDropFile() {
  // The call's time counts from here, drop file or not, so that TimeLeft
  // always counts from a moment of this run.
  NoteStartTime();
  PString textDropFile = TextDropFileName();
  if (!textDropFile.empty()) {
    ReadTextDropFile(textDropFile);
    return;
  }
  if (!ReadFirstRecord(NodeFileName(kDropFileBase), DoorSession.dropRecord, kDropRecordSize)) {
    return;
  }
  DoorSession.ansiEnabled = RecordByte(DoorSession.dropRecord, kDropRecordSize, kDropAnsi) != 0;
  DoorSession.localMode = RecordByte(DoorSession.dropRecord, kDropRecordSize, kDropLocal) != 0;
  DoorSession.timeLimit = RecordSignedWord(DoorSession.dropRecord, kDropRecordSize, kDropTimeLeft);
  DoorSession.timeLimitActive = true;
  DoorSession.dropFileLoaded = true;
}

void ReadBbsConfig() {
  // A text drop file brought its own configuration.
  if (DoorSession.textDropFile) return;
  if (!ReadFirstRecord(NodeFileName(kConfigFileBase), DoorSession.configRecord,
                       kConfigRecordSize)) {
    return;
  }
  DoorSession.configLoaded = true;
}
