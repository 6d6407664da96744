// External commands: the program searched in the current directory, then
// along PATH (.COM, .EXE, .BAT in that order in each directory); programs
// run by exec (4B00h), batch files by the interpreter.
#include "pc/command/break_check.h"
#include "pc/command/dos_calls.h"
#include "pc/command/environment.h"
#include "pc/command/paths.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

namespace pc::command {

namespace {

constexpr const char* kExtensions[] = {"COM", "EXE", "BAT"};
constexpr uint16_t kExecBlockEnvironment = 0x00;
constexpr uint16_t kExecBlockTail = 0x02;
constexpr uint16_t kExecBlockFcb1 = 0x06;
constexpr uint16_t kExecBlockFcb2 = 0x0A;
constexpr uint16_t kFcbBytes = 0x25;
constexpr uint16_t kMaxTailChars = 126;  // the PSP holds 127 bytes with the CR
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kParseSkipLeading = 0x01;
constexpr uint16_t kProgramNameOffset = 0x0700;
constexpr uint16_t kProgramNameRoom = 0x80;
constexpr size_t kMaxCallDepth = 32;
// The termination type 4Dh gives in AH for a program that Ctrl-C ended.
constexpr uint16_t kEndedByBreak = 1;

bool Exists(const std::string& path) {
  std::vector<FoundEntry> found = FindAll(path, 0);
  return !found.empty();
}

// The program a command names, or "" when there is none.
std::string Search(const Shell& shell, const std::string& name) {
  if (HasWildcards(name)) return {};
  std::string file = NamePart(name);
  size_t dot = file.find('.');
  std::string given = dot == std::string::npos ? std::string() : Upper(file.substr(dot + 1));
  std::string base =
      dot == std::string::npos ? name : name.substr(0, name.size() - file.size() + dot);
  if (!given.empty() && given != "COM" && given != "EXE" && given != "BAT") return {};
  auto inFolder = [&](const std::string& folder) -> std::string {
    for (const char* ext : kExtensions) {
      if (!given.empty() && given != ext) continue;
      std::string candidate = JoinPath(folder, base + "." + ext);
      if (Exists(candidate)) return candidate;
    }
    return {};
  };
  std::string found = inFolder("");
  // A name with a folder or drive is looked for there alone.
  if (!found.empty() || !FolderPart(name).empty()) return found;
  std::string path = GetVariable(shell, "PATH").value_or("");
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string folder(Trim(path.substr(start, end - start)));
    if (!folder.empty()) {
      found = inFolder(folder);
      if (!found.empty()) return found;
    }
    start = end + 1;
  }
  return {};
}

// A batch file's parameters: divided by blanks, commas, semicolons and
// equals signs.
std::vector<std::string> BatchParams(std::string_view name, std::string_view tail) {
  std::vector<std::string> params{std::string(name)};
  std::string word;
  for (char c : tail) {
    if (IsBlank(c) || c == ',' || c == ';' || c == '=') {
      if (!word.empty()) params.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) params.push_back(word);
  return params;
}

// 29h: the next name of the text at DS:SI into the FCB at ES:DI; SI after it.
uint16_t ParseFcb(uint16_t si, uint16_t fcbOffset) {
  uint16_t work = WorkSegment();
  for (uint16_t i = 0; i < kFcbBytes; ++i) PokeByte(work, uint16_t(fcbOffset + i), 0);
  Regs r;
  r.ax = uint16_t(0x2900 | kParseSkipLeading);
  r.ds = r.es = work;
  r.si = si;
  r.di = fcbOffset;
  MsDos(r);
  return r.si;
}

void Exec(Shell& shell, const std::string& program, std::string_view tail) {
  if (tail.size() > kMaxTailChars) return Out("Command line too long\r\n");
  uint16_t work = WorkSegment();
  PokeByte(work, kTailOffset, uint8_t(tail.size()));
  CopyToMemory(work, kTailOffset + 1, tail.data(), uint32_t(tail.size()));
  PokeByte(work, uint16_t(kTailOffset + 1 + tail.size()), kCr);
  uint16_t after = ParseFcb(kTailOffset + 1, kFcb1Offset);
  ParseFcb(after, kFcb2Offset);
  PokeWord(work, kExecBlockOffset + kExecBlockEnvironment, shell.environment);
  PokeWord(work, kExecBlockOffset + kExecBlockTail, kTailOffset);
  PokeWord(work, kExecBlockOffset + kExecBlockTail + 2, work);
  PokeWord(work, kExecBlockOffset + kExecBlockFcb1, kFcb1Offset);
  PokeWord(work, kExecBlockOffset + kExecBlockFcb1 + 2, work);
  PokeWord(work, kExecBlockOffset + kExecBlockFcb2, kFcb2Offset);
  PokeWord(work, kExecBlockOffset + kExecBlockFcb2 + 2, work);
  std::string name = program.substr(0, kProgramNameRoom - 1);
  CopyToMemory(work, kProgramNameOffset, name.data(), uint32_t(name.size()));
  PokeByte(work, uint16_t(kProgramNameOffset + name.size()), 0);
  Regs r;
  r.ax = 0x4B00;
  r.ds = r.es = work;
  r.dx = kProgramNameOffset;
  r.bx = kExecBlockOffset;
  MsDos(r);
  if (r.carry()) {
    switch (r.ax) {
      case kErrFileNotFound:
      case kErrPathNotFound:
        return Out(kBadCommand);
      case kErrNotEnoughMemory:
        return Out("Program too big to fit in memory\r\n");
      case kErrBadFormat:
        return Out("Invalid format\r\n");
      case kErrAccessDenied:
        return Out(kAccessDenied);
      default:
        return Out("EXEC failure\r\n");
    }
  }
  uint16_t returned = ChildReturnCode();
  shell.errorLevel = uint8_t(returned);
  shell.lastExitCode = shell.errorLevel;
  if ((returned >> 8) == kEndedByBreak) NoteBreak();
}

}  // namespace

bool RunExternal(Shell& shell, std::string_view name, std::string_view tail) {
  std::string program = Search(shell, std::string(name));
  if (program.empty()) return false;
  if (Upper(program.substr(program.size() - 3)) == "BAT") {
    bool nested = shell.callPending;
    shell.callPending = false;
    // Each CALL holds its batch file until it ends: a batch file that
    // calls itself without end runs out of room, as on DOS.
    if (nested && shell.batches.size() >= kMaxCallDepth) {
      Out("Insufficient memory\r\n");
      return true;
    }
    size_t depth = shell.batches.size();
    StartBatch(shell, program, BatchParams(name, tail), nested);
    if (nested) RunBatches(shell, depth);
    return true;
  }
  Exec(shell, program, tail);
  return true;
}

}  // namespace pc::command
