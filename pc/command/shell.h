// The command interpreter's state and the steps every part of it shares.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc::command {

// A batch file being run: its lines, where it is, and its parameters
// (%0 is the file's name as typed).
struct BatchFile {
  std::vector<std::string> lines;
  size_t next = 0;
  std::vector<std::string> params;
  size_t shift = 0;
};

struct Shell {
  uint16_t psp = 0;
  // The interpreter's own environment block and its size in bytes.
  uint16_t environment = 0;
  uint16_t environmentBytes = 0;
  std::string ownName;  // the program name after the environment
  bool echo = true;
  // ERRORLEVEL: the exit code of the last external program.
  uint8_t errorLevel = 0;
  bool exitRequested = false;
  // The exit code of the last command: an external program's, 0 for an
  // internal command (what /C ends with).
  uint8_t lastExitCode = 0;
  // CALL asked for the batch file being looked for to nest.
  bool callPending = false;
  // Typed at the prompt (not /C): DATE and TIME ask for a new value.
  bool interactive = false;
  // The batch files under way, the innermost last (CALL nests them).
  std::vector<std::unique_ptr<BatchFile>> batches;
};

// DOS's messages.
inline constexpr std::string_view kBadCommand = "Bad command or file name\r\n";
inline constexpr std::string_view kFileNotFound = "File not found\r\n";
inline constexpr std::string_view kInvalidDirectory = "Invalid directory\r\n";
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification\r\n";
inline constexpr std::string_view kCannotMakeDirectory = "Unable to create directory\r\n";
inline constexpr std::string_view kCannotRemoveDirectory =
    "Invalid path, not directory,\r\nor directory not empty\r\n";
inline constexpr std::string_view kDuplicateName = "Duplicate file name or file not found\r\n";
inline constexpr std::string_view kParameterMissing = "Required parameter missing\r\n";
inline constexpr std::string_view kSyntaxError = "Syntax error\r\n";
inline constexpr std::string_view kLabelNotFound = "Label not found\r\n";
inline constexpr std::string_view kPressAnyKey = "Press any key to continue . . .";
inline constexpr std::string_view kAccessDenied = "Access denied\r\n";
inline constexpr std::string_view kOutOfEnvironment = "Out of environment space\r\n";
inline constexpr std::string_view kCrLf = "\r\n";

// Runs one command line as typed or read from a batch file (pipes,
// redirections, the command).
void ExecuteLine(Shell& shell, std::string_view line);
// Runs one command without pipes or redirections.
void ExecuteCommand(Shell& shell, std::string_view command);

// An internal command: the rest of the line after its name.
using InternalCommand = void (*)(Shell& shell, std::string_view args);
struct InternalEntry {
  const char* name;
  InternalCommand run;
};
// The internal command of a name (upper case), or null.
InternalCommand FindInternal(std::string_view name);

// Each group of internal commands.
void RunDir(Shell&, std::string_view);
void RunType(Shell&, std::string_view);
void RunCopy(Shell&, std::string_view);
void RunDel(Shell&, std::string_view);
void RunRen(Shell&, std::string_view);
void RunCd(Shell&, std::string_view);
void RunMd(Shell&, std::string_view);
void RunRd(Shell&, std::string_view);
void RunSet(Shell&, std::string_view);
void RunPath(Shell&, std::string_view);
void RunPrompt(Shell&, std::string_view);
void RunEcho(Shell&, std::string_view);
void RunCls(Shell&, std::string_view);
void RunVer(Shell&, std::string_view);
void RunMem(Shell&, std::string_view);
void RunDate(Shell&, std::string_view);
void RunTime(Shell&, std::string_view);
void RunExit(Shell&, std::string_view);
void RunRem(Shell&, std::string_view);
void RunPause(Shell&, std::string_view);
void RunGoto(Shell&, std::string_view);
void RunIf(Shell&, std::string_view);
void RunCall(Shell&, std::string_view);
void RunShift(Shell&, std::string_view);
void RunFor(Shell&, std::string_view);

// Changes to a drive ("D:"), or says it is not there.
void ChangeDrive(std::string_view letterAndColon);

// An external command: searched, then run (.COM/.EXE by exec, .BAT as a
// batch file). False when nothing of the name was found.
bool RunExternal(Shell& shell, std::string_view name, std::string_view tail);
// Starts a batch file in place of the current one (or CALLed: nested).
void StartBatch(Shell& shell, const std::string& path, std::vector<std::string> params,
                bool nested);
// Runs the innermost batch file's lines until it ends (or the batch
// files below it when not nested).
void RunBatches(Shell& shell, size_t depth);

// The prompt as PROMPT's codes spell it.
std::string ExpandPrompt(std::string_view codes);
// Today as DATE and $D show it ("Sun 01-03-2027"), the time as TIME and
// $T do (" 5:48:37.12"), the version as VER and $V do.
std::string DateText();
std::string TimeText();
std::string VersionText();
// The prompt that PROMPT (or the default $P$G) gives now.
std::string CurrentPromptText(const Shell& shell);
// "Press any key to continue . . ." and a key.
void Pause();

}  // namespace pc::command
