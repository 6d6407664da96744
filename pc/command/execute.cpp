// A command line run: the stages of a pipe through temporary files, each
// stage's redirections around it, then the internal or external command.
#include <cctype>

#include "pc/command/dos_calls.h"
#include "pc/command/environment.h"
#include "pc/command/parser.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"

namespace pc::command {

namespace {

constexpr uint8_t kOpenRead = 0x00;
constexpr uint8_t kOpenWrite = 0x01;

constexpr InternalEntry kInternalCommands[] = {
    {"CALL", RunCall}, {"CD", RunCd},     {"CHDIR", RunCd},    {"CLS", RunCls},
    {"COPY", RunCopy}, {"DATE", RunDate}, {"DEL", RunDel},     {"DIR", RunDir},
    {"ECHO", RunEcho}, {"ERASE", RunDel}, {"EXIT", RunExit},   {"FOR", RunFor},
    {"GOTO", RunGoto}, {"IF", RunIf},     {"MD", RunMd},       {"MEM", RunMem},
    {"MKDIR", RunMd},  {"PATH", RunPath}, {"PAUSE", RunPause}, {"PROMPT", RunPrompt},
    {"RD", RunRd},     {"REM", RunRem},   {"REN", RunRen},     {"RENAME", RunRen},
    {"RMDIR", RunRd},  {"SET", RunSet},   {"SHIFT", RunShift}, {"TIME", RunTime},
    {"TYPE", RunType}, {"VER", RunVer},
};

// The standard handles as they were before a stage's redirections.
struct SavedHandles {
  int input = -1;
  int output = -1;
};

// Puts a file in place of a standard handle; false when it cannot open.
bool Redirect(uint16_t standard, HandleResult file, int* saved) {
  if (!file.ok()) return false;
  *saved = Duplicate(standard);
  ForceDuplicate(uint16_t(file.handle), standard);
  CloseFile(file.handle);
  return true;
}

HandleResult OpenOutput(const std::string& name, bool append) {
  if (append) {
    HandleResult h = OpenFile(name, kOpenWrite);
    if (h.ok()) {
      SeekToEnd(uint16_t(h.handle));
      return h;
    }
  }
  return CreateFile(name);
}

void Restore(uint16_t standard, int saved) {
  if (saved < 0) return;
  ForceDuplicate(uint16_t(saved), standard);
  CloseFile(saved);
}

// The folder for a pipe's files: TEMP, then TMP, else the current one.
std::string PipeFolder(const Shell& shell) {
  for (const char* name : {"TEMP", "TMP"}) {
    std::optional<std::string> folder = GetVariable(shell, name);
    if (folder && !folder->empty()) {
      std::optional<uint8_t> attributes = Attributes(*folder);
      if (attributes && (*attributes & kAttrDirectory)) return *folder;
    }
  }
  return {};
}

}  // namespace

InternalCommand FindInternal(std::string_view name) {
  for (const InternalEntry& e : kInternalCommands) {
    if (name == e.name) return e.run;
  }
  return nullptr;
}

void ExecuteCommand(Shell& shell, std::string_view command) {
  command = TrimLeft(command);
  if (Trim(command).empty()) return;
  CommandWord word = SplitCommandWord(command);
  std::string upper = Upper(word.name);
  if (upper.size() == 2 && upper[1] == ':' && std::isalpha(static_cast<unsigned char>(upper[0])) &&
      Trim(word.rest).empty()) {
    shell.lastExitCode = 0;
    return ChangeDrive(upper);
  }
  shell.lastExitCode = 0;  // an external program sets its own
  if (InternalCommand run = FindInternal(upper)) return run(shell, word.rest);
  if (upper.empty() || !RunExternal(shell, word.name, word.rest)) Out(kBadCommand);
}

void ExecuteLine(Shell& shell, std::string_view line) {
  std::vector<PipeStage> stages = ParseLine(line);
  std::string folder = PipeFolder(shell);
  std::vector<std::string> pipeFiles;
  for (size_t i = 0; i < stages.size() && !shell.exitRequested; ++i) {
    PipeStage& stage = stages[i];
    if (stage.redirections.bad || (stages.size() > 1 && stage.command.empty())) {
      Out(kSyntaxError);
      break;
    }
    SavedHandles saved;
    // A pipe: the stage before wrote a file, this one reads it.
    if (i > 0 && stage.redirections.input.empty()) stage.redirections.input = pipeFiles.back();
    if (i + 1 < stages.size()) {
      // Hidden where the drive keeps it, out of the listings of the pipe.
      std::string name;
      HandleResult h = CreateUniqueFile(folder, &name, kAttrHidden);
      if (!h.ok()) {
        Out(kAccessDenied);
        break;
      }
      CloseFile(h.handle);
      pipeFiles.push_back(name);
      if (stage.redirections.output.empty()) {
        stage.redirections.output = name;
        stage.redirections.append = true;  // it is there, empty, and hidden
      }
    }
    if (!stage.redirections.input.empty() &&
        !Redirect(kStdIn, OpenFile(stage.redirections.input, kOpenRead), &saved.input)) {
      Out(kFileNotFound);
      break;
    }
    if (!stage.redirections.output.empty() &&
        !Redirect(kStdOut, OpenOutput(stage.redirections.output, stage.redirections.append),
                  &saved.output)) {
      Restore(kStdIn, saved.input);
      Out(kAccessDenied);
      break;
    }
    ExecuteCommand(shell, stage.command);
    Restore(kStdOut, saved.output);
    Restore(kStdIn, saved.input);
  }
  for (const std::string& name : pipeFiles) DeleteFile(name);
}

}  // namespace pc::command
