#include "host/host_command.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/cp437.h"
#include "host/dos_standard_handles.h"
#include "host/host_child.h"
#include "host/host_command_relay.h"
#include "host/sysop_terminal.h"
#include "host/terminal.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/dos/drive_names.h"

namespace host {

namespace {

constexpr uint16_t kTailLengthOffset = 0x80;
constexpr uint16_t kTailTextOffset = 0x81;
constexpr uint8_t kTailMaxChars = 0x7E;  // then the CR
constexpr char kTailEnd = '\r';
constexpr uint8_t kFirstHighByte = 0x80;
constexpr uint8_t kGetCurrentDrive = 0x19;
constexpr uint8_t kGetCurrentDirectory = 0x47;
constexpr uint16_t kCurrentDirectoryBytes = 64;
constexpr char kCannotStart[] = "Cannot run the host command: ";

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The terminal is the host program's until it ends; the door waits without
// taking the terminal's interrupt and stop keys (they are the program's), as
// a shell does for its foreground job.
bool RunOnTerminal(HostChildSetup setup, uint8_t& returnCode, std::string& error) {
  fflush(stdout);
  SuspendSysopTerminal();
  struct sigaction ignore {
  }, savedInt{}, savedQuit{}, savedStop{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &savedInt);
  sigaction(SIGQUIT, &ignore, &savedQuit);
  sigaction(SIGTSTP, &ignore, &savedStop);
  setup.inFd = STDIN_FILENO;
  setup.outFd = STDOUT_FILENO;
  setup.errFd = STDERR_FILENO;
  pid_t child = StartHostChild(setup, error);
  int status = 0;
  bool waited = false;
  while (child > 0) {
    pid_t got = waitpid(child, &status, WUNTRACED);
    if (got < 0 && errno == EINTR) continue;
    // Stopped by the stop key: there is nothing to go back to until it ends.
    if (got == child && WIFSTOPPED(status)) {
      kill(child, SIGCONT);
      continue;
    }
    waited = got == child;
    break;
  }
  sigaction(SIGINT, &savedInt, nullptr);
  sigaction(SIGQUIT, &savedQuit, nullptr);
  sigaction(SIGTSTP, &savedStop, nullptr);
  ResumeSysopTerminal();
  PaintSysopTerminal();
  if (child < 0) return false;
  returnCode = waited ? ReturnCodeOfWaitStatus(status) : kReturnCodeOfSignal;
  return true;
}

}  // namespace

std::string HostCommandOfTail(uint16_t pspSegment) {
  uint8_t length = pc::PeekByte(pspSegment, kTailLengthOffset);
  if (length > kTailMaxChars) length = kTailMaxChars;
  std::string tail;
  for (uint16_t i = 0; i < length; ++i) {
    char c = char(pc::PeekByte(pspSegment, uint16_t(kTailTextOffset + i)));
    if (c == kTailEnd) break;
    tail += c;
  }
  size_t first = 0, last = tail.size();
  while (first < last && Blank(tail[first])) ++first;
  while (last > first && Blank(tail[last - 1])) --last;
  std::string command;
  for (size_t i = first; i < last; ++i) {
    if (uint8_t(tail[i]) >= kFirstHighByte)
      command += Cp437GlyphUtf8(uint8_t(tail[i]));
    else
      command += tail[i];
  }
  return command;
}

std::string HostFolderOfCurrentDirectory(uint16_t pspSegment) {
  pc::Regs r;
  r.set_ah(kGetCurrentDrive);
  pc::MsDos(r);
  uint8_t drive = r.al();
  // The directory is asked for into the tail's area, read by now.
  pc::Regs d;
  d.set_ah(kGetCurrentDirectory);
  d.set_dl(uint8_t(drive + 1));
  d.ds = pspSegment;
  d.si = kTailLengthOffset;
  pc::MsDos(d);
  if (d.carry()) return {};
  std::string directory;
  for (uint16_t i = 0; i < kCurrentDirectoryBytes; ++i) {
    char c = char(pc::PeekByte(pspSegment, uint16_t(kTailLengthOffset + i)));
    if (c == 0) break;
    directory += c;
  }
  pc::ResolvedPath path = pc::ResolveDosPath(std::string(1, char('A' + drive)) + ":\\" + directory);
  std::string folder;
  if (path.error != pc::kErrNone || !path.onDrive ||
      !path.onDrive->HostFolderOf(path.components, &folder))
    return {};
  return folder;
}

uint8_t HostCommandMain(uint16_t pspSegment) {
  HostChildSetup setup;
  setup.command = HostCommandOfTail(pspSegment);
  setup.folder = HostFolderOfCurrentDirectory(pspSegment);
  TransferArea area{pspSegment};
  bool onTerminal = SysopTerminalOpen() && KindOfHandle(kStdIn, true) == HandleKind::kConsoleIn &&
                    KindOfHandle(kStdOut, false) == HandleKind::kConsoleOut;
  uint8_t returnCode = kReturnCodeOfSignal;
  std::string error;
  bool ran = onTerminal ? RunOnTerminal(setup, returnCode, error)
                        : RelayHostCommand(setup, area, returnCode, error);
  if (!ran) WriteHandle(area, kStdErr, std::string(kCannotStart) + error + "\r\n");
  return ran ? returnCode : kReturnCodeOfSignal;
}

}  // namespace host
