// LINUX.COM's main in a real program (hostcmd_probe): headless, the host
// command's output is on the machine's screen in the dump and its exit
// status is the error level; on the sysop's terminal under tmux, the host
// program has the terminal in its normal mode on the normal screen, and the
// machine's screen is back afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace host {
namespace {

using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::ScratchFolder;
using testsupport::TmuxSession;

std::string ProbePath() { return std::string(GLYPH_BUILD_DIR) + "/tests/host/hostcmd_probe"; }

bool ScreenHasLine(const std::vector<std::string>& rows, const std::string& start) {
  for (const std::string& row : rows)
    if (row.compare(0, start.size(), start) == 0) return true;
  return false;
}

// Run from the scratch folder: C: is the host root, so the current DOS
// directory is the host folder the program started in.
TEST(HostCommandRun, HeadlessOutputOnTheScreenAndExitStatus) {
  ScratchFolder folder("hostcmd_e2e_");
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(folder.path.c_str(), real));
  std::string dump = folder / "screen.txt";
  // The keys typed are the host command's input, echoed on the screen.
  int status = RunShell("cd " + folder.path.string() + " && VPC_SCREEN=dump:" + dump +
                        " VPC_KEYS='abc{Enter}' HOSTCMD_PROBE_NO_KEY=1 " + ProbePath() +
                        " 'read l; echo hi from the host: $l; pwd -P; exit 7'"
                        " </dev/null >/dev/null 2>&1");
  EXPECT_EQ(status, 7);
  std::vector<std::string> rows = Lines(ReadFile(dump));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_TRUE(ScreenHasLine(rows, "abc ")) << ReadFile(dump);
  EXPECT_TRUE(ScreenHasLine(rows, "hi from the host: abc")) << ReadFile(dump);
  EXPECT_TRUE(ScreenHasLine(rows, real)) << ReadFile(dump);
  EXPECT_NE(rows[21].find("Return code 7."), std::string::npos) << ReadFile(dump);
}

// A door stopped while it relays a host command hangs up on the command:
// the command does not live on after the door.
TEST(HostCommandRun, AStoppedDoorHangsUpOnTheCommand) {
  ScratchFolder folder("hostcmd_e2e_");
  std::string pidFile = folder / "pid";
  std::vector<std::string> environment{"VPC_SCREEN=none", "HOSTCMD_PROBE_NO_KEY=1",
                                       "PATH=/usr/bin:/bin"};
  testsupport::Child door =
      testsupport::Start({.program = ProbePath(),
                          .args = {"echo $$ > " + pidFile + "; exec sleep 60"},
                          .environment = environment});
  ASSERT_TRUE(door.running());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ReadFile(pidFile).size() > 1; }));
  pid_t command = pid_t(std::stol(ReadFile(pidFile)));
  kill(door.pid(), SIGTERM);
  EXPECT_EQ(testsupport::WaitForExit(door), 255);  // asked to stop
  // Gone, or ended and waiting for init to take its status.
  auto ended = [&] {
    std::string stat = ReadFile("/proc/" + std::to_string(command) + "/stat");
    size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
  };
  EXPECT_TRUE(testsupport::WaitUntil(ended));
}

TEST(HostCommandRun, OnTheSysopsTerminalTheHostProgramHasANormalTerminal) {
  ScratchFolder folder("hostcmd_e2e_");
  // At most the 126 characters of a DOS command tail.
  std::string command =
      "stty -a|tr ' ;' '\\n\\n'|grep -x -e -*icanon -e -*echo|sed s/^/MODE:/;echo HOST DONE;read "
      "a;exit 5";
  ASSERT_LE(command.size(), 126u);
  TmuxSession tmux("TERM=xterm-256color VPC_SOUND=none " + ProbePath() + " \"" + command +
                       "\"; echo $? > " + (folder / "status") + "; sleep 30",
                   80, 25);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitForText("HOST DONE")) << tmux.Screen();
  std::vector<std::string> shown = Lines(tmux.Screen());
  EXPECT_TRUE(ScreenHasLine(shown, "MODE:icanon")) << tmux.Screen();
  EXPECT_TRUE(ScreenHasLine(shown, "MODE:echo")) << tmux.Screen();
  EXPECT_FALSE(ScreenHasLine(shown, "MODE:-icanon")) << tmux.Screen();
  EXPECT_FALSE(ScreenHasLine(shown, "MODE:-echo")) << tmux.Screen();
  // The normal screen, not the machine's.
  EXPECT_EQ(tmux.Show("#{alternate_on}"), "0\n");
  EXPECT_EQ(tmux.Screen().find("THE MACHINE'S OWN SCREEN"), std::string::npos);
  // The terminal echoes what is typed, as a terminal in its normal mode does.
  tmux.SendText("typed");
  ASSERT_TRUE(tmux.WaitForText("typed")) << tmux.Screen();
  tmux.SendKey("Enter");

  // The machine's screen painted again in full, with what came after.
  ASSERT_TRUE(tmux.WaitForText("Return code 5.")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("THE MACHINE'S OWN SCREEN"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("HOST DONE"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(tmux.Show("#{alternate_on}"), "1\n");
  tmux.SendKey("q");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !ReadFile(folder / "status").empty(); }));
  EXPECT_EQ(ReadFile(folder / "status"), "5\n");
}

}  // namespace
}  // namespace host
