#include "host/host_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace host {

namespace {

// The standard descriptors are first moved above this, so that dup2 onto
// 0, 1 and 2 never overwrites one still to be moved.
constexpr int kFirstParkedFd = 10;
constexpr int kFirstClosedFd = 3;
constexpr char kCannotEnterFolder[] = "the host folder cannot be entered\n";
constexpr char kCannotRunShell[] = "the host shell cannot be run\n";

void Say(const char* text) { (void)!write(STDERR_FILENO, text, strlen(text)); }

// In the forked child: only async-signal-safe calls until exec.
[[noreturn]] void RunInChild(const HostChildSetup& setup, const char* command, const char* folder) {
  // Signals stay blocked until the door's handlers are gone: one sent to
  // the child at once (a break) takes its default course, not the door's.
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (setup.ownSession) setsid();
  int parked[3] = {fcntl(setup.inFd, F_DUPFD, kFirstParkedFd),
                   fcntl(setup.outFd, F_DUPFD, kFirstParkedFd),
                   fcntl(setup.errFd, F_DUPFD, kFirstParkedFd)};
  for (int fd = 0; fd < 3; ++fd) {
    if (parked[fd] < 0 || dup2(parked[fd], fd) < 0) _exit(kCannotRunStatus);
  }
  // Whatever the door holds besides, close-on-exec or not.
  close_range(kFirstClosedFd, UINT_MAX, 0);
  if (folder && chdir(folder) != 0) {
    Say(kCannotEnterFolder);
    _exit(kCannotRunStatus);
  }
  if (command)
    execl(kHostShell, "sh", "-c", command, static_cast<char*>(nullptr));
  else
    execl(kHostShell, "sh", "-i", static_cast<char*>(nullptr));
  Say(kCannotRunShell);
  _exit(kCannotRunStatus);
}

}  // namespace

pid_t StartHostChild(const HostChildSetup& setup, std::string& error) {
  // Everything the child needs is made before the fork.
  const char* command = setup.command.empty() ? nullptr : setup.command.c_str();
  const char* folder = setup.folder.empty() ? nullptr : setup.folder.c_str();
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &saved);
  pid_t pid = fork();
  if (pid == 0) RunInChild(setup, command, folder);
  int forkErrno = errno;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  if (pid < 0) error = strerror(forkErrno);
  return pid;
}

uint8_t ReturnCodeOfWaitStatus(int status) {
  if (WIFEXITED(status)) return uint8_t(WEXITSTATUS(status));
  return kReturnCodeOfSignal;
}

}  // namespace host
