// Every end by signal gives the sysop's terminal back: vpcdemo runs on a
// pseudo-terminal, waits for a key, and is sent a signal. Whether the
// runtime turns the signal into an orderly end with an error level or the
// signal ends the process, the terminal leaves raw mode and the alternate
// screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/host/vpcdemo.h"
#include "tests/support/process_runner.h"

namespace host {
namespace {

// Reads what the program writes until `text` has appeared (or the program
// closed the terminal, or five seconds passed).
bool ReadUntil(int master, std::string& seen, const std::string& text) {
  for (int i = 0; i < 50; ++i) {
    if (seen.find(text) != std::string::npos) return true;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return seen.find(text) != std::string::npos;
    seen.append(buf, size_t(n));
  }
  return seen.find(text) != std::string::npos;
}

struct SignalCase {
  int signal;
  int exitStatus;  // -1: the signal ends the process
};

TEST(SignalEnd, TerminalIsRestoredAtEveryEnd) {
  const SignalCase cases[] = {
      {SIGTERM, 255},  // asked to stop: the runtime ends with Ctrl-Break's level
      {SIGINT, 255},   //
      {SIGHUP, 99},    // the line went away: the level of a lost carrier
      {SIGQUIT, -1},   // default action after the terminal is restored
      {SIGABRT, -1},   //
  };
  std::string demo = DemoPath();
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    testsupport::Child child = testsupport::StartOnTerminal(
        {.program = demo,
         // a terminal on standard output: tty is the default
         .environment = testsupport::EnvironmentWithout({"VPC_SCREEN"}),
         .noCoreDump = true},
        25, 80);
    ASSERT_TRUE(child.running());
    int master = child.terminal();
    std::string seen;
    ASSERT_TRUE(ReadUntil(master, seen, "Press 1 key.")) << seen;
    struct termios raw;
    ASSERT_EQ(tcgetattr(master, &raw), 0);
    EXPECT_FALSE(raw.c_lflag & ICANON);

    size_t before = seen.size();
    kill(child.pid(), c.signal);
    EXPECT_TRUE(ReadUntil(master, seen, "\x1b[?1049l"));
    testsupport::ChildEnd end = testsupport::WaitForEnd(child);
    ASSERT_FALSE(end.timedOut);
    if (c.exitStatus >= 0) {
      ASSERT_TRUE(end.exited);
      EXPECT_EQ(end.status, c.exitStatus);
    } else {
      ASSERT_NE(end.signal, 0);
      EXPECT_EQ(end.signal, c.signal);
    }
    EXPECT_NE(seen.find("\x1b[?1049l", before), std::string::npos);
    struct termios restored;
    ASSERT_EQ(tcgetattr(master, &restored), 0);
    EXPECT_TRUE(restored.c_lflag & ICANON);
    EXPECT_TRUE(restored.c_lflag & ECHO);
  }
}

}  // namespace
}  // namespace host
