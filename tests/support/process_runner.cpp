#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace testsupport {

namespace {

const char* const kShell = "/bin/sh";

// The strings of an argv or envp and the pointer array over them, made
// before the fork: the child may not allocate (another thread of the test
// may hold the allocator's lock when it forks).
struct CStrings {
  explicit CStrings(std::vector<std::string> from) : strings(std::move(from)) {
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

struct Prepared {
  CStrings argv;
  std::optional<CStrings> envp;
  std::string folder;
};

Prepared Prepare(const ProcessSpec& spec) {
  std::vector<std::string> args{spec.program};
  args.insert(args.end(), spec.args.begin(), spec.args.end());
  Prepared p{CStrings(std::move(args)), std::nullopt, spec.folder.string()};
  if (spec.environment) p.envp.emplace(*spec.environment);
  return p;
}

// Puts `from` (a descriptor, kNullFd or kInheritFd) on `target` in the child.
void Redirect(int target, int from) {
  if (from == kInheritFd) return;
  if (from == kNullFd) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(kNotStartedStatus);
    from = null;
  }
  if (from == target) {
    fcntl(target, F_SETFD, 0);  // keep it across exec
  } else if (dup2(from, target) < 0) {
    _exit(kNotStartedStatus);
  }
}

// The child's side, after the fork: only async-signal-safe calls from here.
[[noreturn]] void BecomeProgram(const ProcessSpec& spec, const Prepared& p, pid_t test,
                                bool onTerminal) {
  // Signal dispositions that the test set to ignore, and its blocked
  // signals, would pass through exec.
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  sigprocmask(SIG_SETMASK, &noneBlocked, nullptr);
  signal(SIGPIPE, SIG_DFL);
  // A test that dies leaves no child behind (and one that died already
  // before this line does not get one).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != test) _exit(kNotStartedStatus);
  if (spec.controllingTerminalFd >= 0) {
    setsid();
    if (ioctl(spec.controllingTerminalFd, TIOCSCTTY, 0) != 0) _exit(kNotStartedStatus);
  }
  if (!onTerminal) {
    Redirect(STDIN_FILENO, spec.stdinFd);
    Redirect(STDOUT_FILENO, spec.stdoutFd);
    Redirect(STDERR_FILENO, spec.stderrFd);
  }
  if (spec.passFd >= 0) Redirect(kPassedFd, spec.passFd);
  // Nothing else of the test reaches the child.
  close_range(spec.passFd >= 0 ? kPassedFd + 1 : kPassedFd, ~0U, 0);
  if (!p.folder.empty() && chdir(p.folder.c_str()) != 0) _exit(kNotStartedStatus);
  if (spec.fileSizeLimitBytes > 0) {
    rlimit limit{rlim_t(spec.fileSizeLimitBytes), rlim_t(spec.fileSizeLimitBytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
    // A write past the limit then fails with an error instead of ending
    // the process.
    signal(SIGXFSZ, SIG_IGN);
  }
  if (spec.noCoreDump) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
  }
  char* const* envp = p.envp ? p.envp->pointers.data() : environ;
  execvpe(p.argv.pointers[0], p.argv.pointers.data(), envp);
  _exit(kNotStartedStatus);
}

int64_t MsLeft(std::chrono::steady_clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      until - std::chrono::steady_clock::now());
  return left.count() > 0 ? left.count() : 0;
}

}  // namespace

ProcessSpec ShellCommand(const std::string& commandLine) {
  return ProcessSpec{.program = kShell, .args = {"-c", commandLine}};
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool dropped = false;
    for (const std::string& n : names) dropped = dropped || n == name;
    if (!dropped) kept.push_back(entry);
  }
  return kept;
}

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

Child::Child(pid_t pid, int terminalFd) : pid_(pid), terminalFd_(terminalFd) {
  // The process cannot be reaped by anyone but this test, so its number
  // still names it here.
  // (glibc 2.36 declares pidfd_open without C linkage, so the call goes to
  // the kernel itself.)
  if (pid_ > 0) pidFd_ = int(syscall(SYS_pidfd_open, pid_, 0));
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_), pidFd_(other.pidFd_), terminalFd_(other.terminalFd_) {
  other.pid_ = -1;
  other.pidFd_ = -1;
  other.terminalFd_ = -1;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    Child ended(std::move(*this));
    pid_ = other.pid_;
    pidFd_ = other.pidFd_;
    terminalFd_ = other.terminalFd_;
    other.pid_ = -1;
    other.pidFd_ = -1;
    other.terminalFd_ = -1;
  }
  return *this;
}

Child::~Child() {
  if (running()) WaitForEnd(*this, std::chrono::milliseconds(0));
  if (terminalFd_ >= 0) close(terminalFd_);
}

void Child::Reaped() {
  if (pidFd_ >= 0) close(pidFd_);
  pid_ = -1;
  pidFd_ = -1;
}

Child Start(const ProcessSpec& spec) {
  Prepared p = Prepare(spec);
  pid_t test = getpid();
  pid_t pid = fork();
  if (pid == 0) BecomeProgram(spec, p, test, false);
  return Child(pid, -1);
}

Child StartOnTerminal(const ProcessSpec& spec, int rows, int columns) {
  Prepared p = Prepare(spec);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  pid_t test = getpid();
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) BecomeProgram(spec, p, test, true);
  if (pid < 0) return Child();
  fcntl(master, F_SETFD, FD_CLOEXEC);
  return Child(pid, master);
}

ChildEnd WaitForEnd(Child& child, std::chrono::milliseconds limit) {
  ChildEnd end;
  if (!child.running()) return end;
  // The process descriptor becomes readable when the child has ended.
  // Without one (an old kernel) the wait has no limit.
  if (child.pidFd_ >= 0) {
    auto until = std::chrono::steady_clock::now() + limit;
    pollfd ended{child.pidFd_, POLLIN, 0};
    int ready;
    do {
      ready = poll(&ended, 1, int(MsLeft(until)));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      kill(child.pid_, SIGKILL);
      end.timedOut = true;
    }
  }
  int status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(child.pid_, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == child.pid_ && !end.timedOut && WIFEXITED(status)) {
    end.exited = true;
    end.status = WEXITSTATUS(status);
  } else if (reaped == child.pid_ && WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  child.Reaped();
  return end;
}

int WaitForExit(Child& child, std::chrono::milliseconds limit) {
  ChildEnd end = WaitForEnd(child, limit);
  return end.exited ? end.status : -1;
}

ChildEnd Stop(Child& child, int signal, std::chrono::milliseconds limit) {
  if (child.running()) kill(child.pid(), signal);
  return WaitForEnd(child, limit);
}

int RunProgram(const ProcessSpec& spec, std::chrono::milliseconds limit) {
  Child child = Start(spec);
  return WaitForExit(child, limit);
}

int RunShell(const std::string& commandLine, std::chrono::milliseconds limit) {
  return RunProgram(ShellCommand(commandLine), limit);
}

Output RunCapturing(ProcessSpec spec, bool withErrors, std::chrono::milliseconds limit) {
  Output out;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return out;
  spec.stdoutFd = pipeFds[1];
  if (withErrors) spec.stderrFd = pipeFds[1];
  auto until = std::chrono::steady_clock::now() + limit;
  Child child = Start(spec);
  close(pipeFds[1]);
  // Read until the child closes its end (it has ended) or time is up.
  for (;;) {
    pollfd readable{pipeFds[0], POLLIN, 0};
    int ready = poll(&readable, 1, int(MsLeft(until)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.text.append(buffer, size_t(n));
  }
  close(pipeFds[0]);
  out.status = WaitForExit(child, std::chrono::milliseconds(MsLeft(until)));
  return out;
}

}  // namespace testsupport
