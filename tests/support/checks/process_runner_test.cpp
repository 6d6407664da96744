// The test support's process runner, which every end-to-end test stands on:
// the child gets exactly the environment, folder and descriptors given,
// the exit status comes back, and no child outlives its deadline or its
// Child.
#include "tests/support/process_runner.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "tests/support/files.h"
#include "tests/support/wait_until.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// Whether a process of that number is still there (not reaped).
bool Exists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// Whether the descriptor has something to read (or its end) within the
// time a test waits for another process.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, int(kShowWait.count())) == 1;
}

TEST(ProcessRunner, ExitStatusAndAProgramThatCannotStart) {
  EXPECT_EQ(RunShell("exit 7"), 7);
  EXPECT_EQ(RunProgram({.program = "/nonexistent/program"}), 127);  // as the shell reports it
  EXPECT_EQ(RunProgram(ShellCommand("kill -TERM $$")), -1);
  Child killed = Start(ShellCommand("kill -TERM $$"));
  ChildEnd end = WaitForEnd(killed);
  EXPECT_FALSE(end.exited);
  EXPECT_EQ(end.signal, SIGTERM);
}

TEST(ProcessRunner, EnvironmentFolderAndOutputAreAsGiven) {
  EXPECT_EQ(
      RunCapturing({.program = "env", .environment = std::vector<std::string>{"A=1", "B=two"}})
          .text,
      "A=1\nB=two\n");
  ScratchFolder folder("runner");
  Output pwd = RunCapturing({.program = "pwd", .folder = folder.path});
  EXPECT_EQ(pwd.status, 0);
  EXPECT_EQ(pwd.text, folder.path.string() + "\n");
  EXPECT_EQ(RunCapturing(ShellCommand("echo out; echo err >&2"), true).text, "out\nerr\n");
  EXPECT_EQ(RunCapturing(ShellCommand("echo out; echo err >/dev/null")).text, "out\n");
}

TEST(ProcessRunner, OnlyThePassedDescriptorReachesTheChild) {
  int kept[2], passed[2];
  ASSERT_EQ(pipe(kept), 0);  // without close-on-exec: a plain fork would hand it on
  ASSERT_EQ(pipe(passed), 0);
  Child child = Start({.program = "/bin/sh",
                       .args = {"-c", "echo passed >&3; exec sleep 1000"},
                       .passFd = passed[1]});
  close(kept[1]);
  close(passed[1]);
  char buffer[16];
  // The pipe the test kept reaches its end while the child still runs: it
  // holds no copy of the writing end.
  ASSERT_TRUE(Readable(kept[0]));
  EXPECT_EQ(read(kept[0], buffer, sizeof buffer), 0);
  ASSERT_TRUE(Readable(passed[0]));
  ssize_t n = read(passed[0], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, size_t(n > 0 ? n : 0)), "passed\n");
  Stop(child);
  close(kept[0]);
  close(passed[0]);
}

TEST(ProcessRunner, NoChildOutlivesItsDeadlineOrItsChild) {
  Child late = Start({.program = "sleep", .args = {"1000"}});
  pid_t latePid = late.pid();
  ChildEnd end = WaitForEnd(late, 100ms);
  EXPECT_TRUE(end.timedOut);
  EXPECT_FALSE(end.exited);
  EXPECT_FALSE(late.running());
  EXPECT_FALSE(Exists(latePid));

  pid_t forgotten;
  {
    Child child = Start({.program = "sleep", .args = {"1000"}});
    forgotten = child.pid();
    ASSERT_TRUE(Exists(forgotten));
  }
  EXPECT_FALSE(Exists(forgotten));
}

TEST(DosLines, EachEndedByCrLf) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\r\ntwo", {"one"}},  // an unended last line is no line
      {"\r\n\r\n", {"", ""}},
      {"a\nb\r\n", {"a\nb"}},  // a lone LF is no line end
  };
  for (const Case& c : cases) EXPECT_EQ(DosLines(c.bytes), c.lines) << c.bytes;
}

}  // namespace
}  // namespace testsupport
