#include "doorkit/bbs/text_drop_file.h"

#include <string>

#include "console/share_mode.h"
#include "doorkit/bbs/bbs_record_io.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/bbs/text_drop_build.h"
#include "doorkit/input/time_left.h"
#include "doorkit/link/fatal_error.h"
#include "doorkit/session.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/text_file.h"
#include "shell/env_table.h"

namespace {

// Far more than the 52 lines of the longest format can hold.
constexpr size_t kMaxDropFileBytes = 32768;

// The DOS errors an open of an existing file meets most.
struct ReadProblem {
  int error;
  std::string_view text;
};
constexpr ReadProblem kReadProblems[] = {
    {2, "the file is not there"},
    {3, "its folder or drive is not there"},
    {5, "access is denied"},
};

std::string ProblemText(int error) {
  for (const ReadProblem& p : kReadProblems) {
    if (p.error == error) return std::string(p.text);
  }
  return "DOS error " + std::to_string(error);
}

[[noreturn]] void DropFileFault(const PString& name, std::string_view problem) {
  FatalError(PString("Drop file " + name.str() + " " + std::string(problem)), kDropFileErrorLevel);
}

// The whole file through DOS, read-only, others free to read it meanwhile.
std::string ReadWholeFile(const PString& name) {
  if (name.size() > pc::kMaxFileNameChars) DropFileFault(name, "has too long a name");
  std::string text;
  int error = 0;
  {
    QuietFileErrors quiet;
    SetShareMode(true, false);
    pc::TextFile file;
    pc::Assign(file, name.view());
    pc::Reset(file);
    error = pc::IoResult();
    if (error == 0) {
      while (!pc::Eof(file) && text.size() <= kMaxDropFileBytes) text += char(pc::ReadChar(file));
      error = pc::IoResult();
      pc::Close(file);
      pc::IoResult();
    }
  }
  if (error != 0) DropFileFault(name, "cannot be read: " + ProblemText(error));
  if (text.size() > kMaxDropFileBytes)
    DropFileFault(name, "is longer than " + std::to_string(kMaxDropFileBytes) + " bytes");
  return text;
}

}  // namespace

PString TextDropFileName() { return GetEnvVar(PString(pc::kDropFileVariable)); }

void ReadTextDropFile(const PString& name) {
  DoorSession.textDropFile = true;
  pc::DropFileName kind = pc::KindOfDropFile(name.view());
  // The name first: a file of no known kind is not even opened.
  if (kind.kind == pc::DropFileKind::kUnknown) DropFileFault(name, kUnknownDropFileText);
  std::string text = ReadWholeFile(name);
  std::string fault =
      BuildFromTextDropFile(kind, text, {DoorSession.dropRecord, DoorSession.configRecord});
  if (!fault.empty()) DropFileFault(name, fault);
  SetDefaultBbsColours();
  DoorSession.ansiEnabled = RecordByte(DoorSession.dropRecord, kDropRecordSize, kDropAnsi) != 0;
  DoorSession.localMode = RecordByte(DoorSession.dropRecord, kDropRecordSize, kDropLocal) != 0;
  DoorSession.timeLimit = RecordSignedWord(DoorSession.dropRecord, kDropRecordSize, kDropTimeLeft);
  DoorSession.timeLimitActive = true;
  DoorSession.dropFileLoaded = true;
  DoorSession.configLoaded = true;
}
