// A host shell command run as a child of the door: /bin/sh -c COMMAND with
// the door process's own host environment, in a chosen folder, given exactly
// the three standard descriptors. Every other descriptor the door holds
// (serial lines, a caller's socket, the log) is closed in the child before
// the shell runs, and the signals the door catches or ignores are back at
// their defaults there.
#pragma once
#include <sys/types.h>

#include <string>

namespace host {

struct HostChildSetup {
  // The shell's command; empty: an interactive shell reading its input.
  std::string command;
  // Where it runs; empty: the door's own working folder.
  std::string folder;
  // The door's descriptors the child gets as 0, 1 and 2.
  int inFd = 0, outFd = 1, errFd = 2;
  // A session of its own, without the door's controlling terminal (its
  // input and output are relayed, and a break goes to its whole group).
  bool ownSession = false;
};

// The child's process, or -1 with the reason in error.
pid_t StartHostChild(const HostChildSetup& setup, std::string& error);

// The DOS return code of a wait status: the exit status, or
// kReturnCodeOfSignal when a signal ended the child.
constexpr uint8_t kReturnCodeOfSignal = 255;
uint8_t ReturnCodeOfWaitStatus(int status);

// The shell, and the status the child exits with when it cannot run it
// (the folder vanished, exec failed): the shell's own for "cannot execute".
constexpr char kHostShell[] = "/bin/sh";
constexpr int kCannotRunStatus = 126;

}  // namespace host
