#include "doorkit/display/display_file.h"

#include "console/file_exists.h"
#include "console/shared_text_file.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/input/carrier.h"
#include "doorkit/input/key_wait.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/text_file.h"

namespace {

constexpr size_t kMaxNameChars = 79;
// The BBS or another node may hold the file a moment; it is tried at once
// again this often.
constexpr int kOpenAttempts = 101;

bool OpenTextWithRetries(pc::TextFile& file) {
  bool savedChecks = pc::ioChecks;
  pc::ioChecks = false;
  bool opened = false;
  for (int attempt = 0; attempt < kOpenAttempts && !opened; ++attempt) {
    pc::Reset(file);
    opened = pc::IoResult() == 0;
  }
  pc::ioChecks = savedChecks;
  return opened;
}

// The next byte ends a line: a carriage return, a Ctrl-Z or the end.
bool AtLineEnd(pc::TextFile& file) { return pc::Eof(file) || file.buffer[file.bufferPos] == '\r'; }

void SkipLineEnd(pc::TextFile& file) {
  if (pc::Eof(file)) return;
  pc::ReadChar(file);  // the carriage return
  if (!pc::Eof(file) && file.buffer[file.bufferPos] == '\n') pc::ReadChar(file);
}

// After a screenful: true when the caller wants the rest.
bool MorePrompt() {
  SendSaveCursor();
  WriteText(PString("More [Y/n] >"));
  uint8_t key = GetKey();
  if (key == 'N' || key == 'n') {
    NewLine();
    return false;
  }
  SendRestoreCursor();
  return true;
}

void ShowTextFile(const PString& name, bool withMore) {
  pc::TextFile file;
  AssignShared(file, name, true, true);
  if (!OpenTextWithRetries(file)) return;
  uint16_t screenLength = RecordWord(DoorSession.dropRecord, kDropRecordSize, kScreenLengthOffset);
  // Unsigned, so a screen length of 0 never pauses.
  uint16_t linesPerPage = static_cast<uint16_t>(screenLength - 1);
  uint16_t linesShown = 0;
  while (!pc::Eof(file) && !CarrierLost()) {
    char c = static_cast<char>(pc::ReadChar(file));
    // One character at a time: codes and macros in a file take no effect.
    WriteText(PString(std::string_view(&c, 1)));
    if (!AtLineEnd(file)) continue;
    SkipLineEnd(file);
    NewLine();
    ++linesShown;
    if (withMore && linesShown >= linesPerPage) {
      if (!MorePrompt()) {
        pc::Close(file);
        PurgeAll();
        return;
      }
      linesShown = 0;
    }
  }
  pc::Close(file);
}

}  // namespace

void DisplayFile(const PString& name, bool withMore) {
  PString path(name.view().substr(0, kMaxNameChars));
  if (FileExists(path)) {
    ShowTextFile(path, withMore);
  } else if (DoorSession.ansiEnabled && FileExists(path + ".ANS")) {
    ShowTextFile(path + ".ANS", withMore);
  } else if (FileExists(path + ".ASC")) {
    ShowTextFile(path + ".ASC", withMore);
  }
}
