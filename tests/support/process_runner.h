// Programs in child processes for the tests: started with exactly the
// arguments, environment, folder and descriptors a test gives them, waited
// for with a deadline, and never left running behind a test.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Where a standard descriptor of the child goes, when not to a descriptor
// of the test's.
constexpr int kInheritFd = -1;  // the test's own
constexpr int kNullFd = -2;     // /dev/null

// The descriptor a child gets ProcessSpec::passFd as.
constexpr int kPassedFd = 3;

// The exit status of a child whose program could not be started, as the
// shell has it.
constexpr int kNotStartedStatus = 127;

// How long a test waits for a child to end before it kills it. Long enough
// for any run under a loaded machine and the sanitizers: it only turns a
// hang into a failure.
constexpr std::chrono::milliseconds kExitWait = std::chrono::seconds(60);

struct ProcessSpec {
  std::string program{};            // a path, or a name looked up on PATH
  std::vector<std::string> args{};  // after the program's name
  // NAME=value strings: the child's whole environment. Unset: the test's.
  std::optional<std::vector<std::string>> environment{};
  std::filesystem::path folder{};  // the working directory; empty: the test's
  int stdinFd = kInheritFd;
  int stdoutFd = kInheritFd;
  int stderrFd = kInheritFd;
  // A descriptor of the test's that the child gets as kPassedFd (-1: none).
  // Every other descriptor above standard error is closed in the child.
  int passFd = -1;
  // Writes beyond this many bytes fail, as on a full disk (0: no limit).
  long fileSizeLimitBytes = 0;
  bool noCoreDump = false;
  // A terminal of the test's (a pty's slave side) that becomes the child's
  // controlling terminal in a session of its own (-1: none). Name it as
  // stdinFd and stdoutFd too when the child is to use it for those.
  int controllingTerminalFd = -1;
};

// The shell running a command line (sh -c).
ProcessSpec ShellCommand(const std::string& commandLine);

// The test's own environment without the named variables.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

// Whether a program of that name is on PATH.
bool HaveProgram(const std::string& name);

// How a child ended.
struct ChildEnd {
  bool exited = false;  // by exit: status is its exit status
  int status = -1;
  int signal = 0;         // else the signal that ended it
  bool timedOut = false;  // it still ran at the limit and was killed
};

// A started child. It dies with the test (exactly: with the test's thread
// that started it, so start children from the test's own thread); a Child
// destroyed while its process still runs kills (SIGKILL) and reaps it.
class Child {
 public:
  Child() = default;
  Child(pid_t pid, int terminalFd);
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Started and not yet waited for.
  bool running() const { return pid_ > 0; }
  // The master side of the child's terminal (StartOnTerminal), else -1.
  // It stays open after the child has ended, until the Child goes.
  int terminal() const { return terminalFd_; }

 private:
  friend ChildEnd WaitForEnd(Child& child, std::chrono::milliseconds limit);
  // Forgets the process, which has been reaped; its terminal stays open.
  void Reaped();
  pid_t pid_ = -1;
  int pidFd_ = -1;
  int terminalFd_ = -1;
};

// A child that could not be started (fork failed) is not running.
Child Start(const ProcessSpec& spec);
// On a new pseudo-terminal of the given size as its controlling terminal
// and standard input, output and error (the spec's standard descriptors
// are not used).
Child StartOnTerminal(const ProcessSpec& spec, int rows, int columns);

ChildEnd WaitForEnd(Child& child, std::chrono::milliseconds limit = kExitWait);
// The exit status; -1 when the child did not end by exit within the limit.
int WaitForExit(Child& child, std::chrono::milliseconds limit = kExitWait);
// Sends the signal, then waits as WaitForEnd does.
ChildEnd Stop(Child& child, int signal = SIGTERM, std::chrono::milliseconds limit = kExitWait);

// Starts the program and waits for its exit status (-1 as WaitForExit).
int RunProgram(const ProcessSpec& spec, std::chrono::milliseconds limit = kExitWait);
// RunProgram of ShellCommand(commandLine).
int RunShell(const std::string& commandLine, std::chrono::milliseconds limit = kExitWait);

// The exit status and what the program wrote on its standard output (and
// standard error, with withErrors).
struct Output {
  int status = -1;
  std::string text;
};
Output RunCapturing(ProcessSpec spec, bool withErrors = false,
                    std::chrono::milliseconds limit = kExitWait);

}  // namespace testsupport
