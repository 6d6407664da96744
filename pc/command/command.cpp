// The interpreter's start, its switches, the prompt loop and its end.
#include "pc/command/command.h"

#include "pc/command/break_check.h"
#include "pc/command/dos_calls.h"
#include "pc/command/environment.h"
#include "pc/command/shell.h"
#include "pc/command/text.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

namespace pc::command {

namespace {

constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspCommandTail = 0x80;
constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint16_t kWorkParagraphs = 0x1000;  // 64 KB of names and buffers
constexpr uint16_t kDefaultEnvironmentBytes = 256;
constexpr uint16_t kMinEnvironmentBytes = 160;
constexpr uint16_t kMaxEnvironmentBytes = 32768;
constexpr uint8_t kLineRoom = 128;  // 127 characters and the CR
constexpr uint8_t kExitNoMemory = 0xFF;
constexpr uint8_t kDosFreeBlock = 0x49;

struct Switches {
  bool runAndEnd = false;  // /C
  bool runFirst = false;   // /K
  std::string command;
  uint16_t environmentBytes = kDefaultEnvironmentBytes;
};

std::string CommandTail(uint16_t psp) {
  uint8_t count = PeekByte(psp, kPspCommandTail);
  std::string tail(count, '\0');
  CopyFromMemory(psp, kPspCommandTail + 1, tail.data(), count);
  return tail;
}

// The switches of the tail; what follows /C or /K is the command as it is.
Switches ParseSwitches(std::string_view tail) {
  Switches s;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && IsBlank(tail[i])) ++i;
    if (i + 1 >= tail.size() || tail[i] != '/') {
      // A first word that is no switch names the interpreter's own folder.
      while (i < tail.size() && !IsBlank(tail[i]) && tail[i] != '/') ++i;
      continue;
    }
    char letter = char(std::toupper(static_cast<unsigned char>(tail[i + 1])));
    i += 2;
    if (letter == 'C' || letter == 'K') {
      s.runAndEnd = letter == 'C';
      s.runFirst = letter == 'K';
      s.command = std::string(Trim(tail.substr(i)));
      return s;
    }
    if (letter == 'E' && i < tail.size() && tail[i] == ':') {
      size_t end = ++i;
      while (end < tail.size() && std::isdigit(static_cast<unsigned char>(tail[end]))) ++end;
      if (end > i) {
        unsigned long bytes = std::stoul(std::string(tail.substr(i, std::min<size_t>(end - i, 6))));
        s.environmentBytes =
            uint16_t(std::clamp<unsigned long>(bytes, kMinEnvironmentBytes, kMaxEnvironmentBytes));
      }
      i = end;
    }
    // /P and others: nothing to do.
    while (i < tail.size() && !IsBlank(tail[i]) && tail[i] != '/') ++i;
  }
  return s;
}

// Takes a LF that comes next in a file, or leaves what comes.
void SkipLineFeed(uint16_t handle) {
  std::string next = ReadHandle(handle, 1);
  if (!next.empty() && next[0] != '\n') SeekBack(handle, 1);
}

// One line typed at the prompt through the line editor (0Ah); the buffer
// keeps the last line as the template for F1 and F3.
std::string ReadCommandLine(bool echo) {
  std::string line = ReadBufferedLine(kLineRoom);
  if (!IsDevice(kStdIn)) {
    // From a file the editor stops at the CR: the LF after it is taken
    // here, and as nothing is echoed the line is shown as it is run.
    SkipLineFeed(kStdIn);
    if (echo) Out(line + "\r\n");
  }
  return line;
}

void RunLine(Shell& shell, std::string_view line) {
  ExecuteLine(shell, line);
  RunBatches(shell, 0);
}

void Interact(Shell& shell) {
  PokeByte(WorkSegment(), kLineBufferOffset + 1, 0);  // no template yet
  while (!shell.exitRequested) {
    // Input from a file ends with the file.
    if (!IsDevice(kStdIn) && !InputReady(kStdIn)) break;
    if (shell.echo) Out(CurrentPromptText(shell));
    std::string line = ReadCommandLine(shell.echo);
    // A break while the line was typed only dropped what was typed so far.
    ForgetBreak();
    if (Trim(line).empty()) continue;
    RunLine(shell, line);
    if (shell.echo && !shell.exitRequested) Out(kCrLf);
  }
}

// The work area: the interpreter's own block cut to its size, or a block
// of its own when that cannot be.
std::optional<uint16_t> SetUpWorkArea(uint16_t psp) {
  if (ResizeBlock(psp, kPspParagraphs + kWorkParagraphs)) return uint16_t(psp + kPspParagraphs);
  return AllocateBlock(kWorkParagraphs);
}

void FreeBlock(uint16_t segment) {
  Regs r;
  r.set_ah(kDosFreeBlock);
  r.es = segment;
  MsDos(r);
}

// The outer interpreter's work area comes back when a nested one ends,
// also when it ends by int 21h AH=4Ch from inside.
struct WorkAreaScope {
  uint16_t outer = WorkSegment();
  ~WorkAreaScope() { SetWorkSegment(outer); }
};

}  // namespace

uint8_t CommandMain(uint16_t pspSegment) {
  WorkAreaScope scope;
  BreakHandlerScope breakHandler(pspSegment);
  std::optional<uint16_t> work = SetUpWorkArea(pspSegment);
  if (!work) return kExitNoMemory;
  SetWorkSegment(*work);
  Shell shell;
  shell.psp = pspSegment;
  Switches switches = ParseSwitches(CommandTail(pspSegment));
  uint16_t inherited = PeekWord(pspSegment, kPspEnvironment);
  if (!MakeOwnEnvironment(shell, inherited, switches.environmentBytes)) {
    Out("Insufficient memory\r\n");
    return kExitNoMemory;
  }
  shell.interactive = !switches.runAndEnd;
  if (!switches.command.empty()) RunLine(shell, switches.command);
  if (!switches.runAndEnd) {
    shell.exitRequested = false;
    Interact(shell);
  }
  PokeWord(pspSegment, kPspEnvironment, inherited);
  FreeBlock(shell.environment);
  return switches.runAndEnd ? shell.lastExitCode : 0;
}

}  // namespace pc::command
