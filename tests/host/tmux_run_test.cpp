// vpcdemo on a real terminal: tmux runs it in a detached session of a fixed
// size, types keys as a terminal sends them, and shows what reached the
// terminal. The screen must match the machine's own screen (the dump of a
// headless run with the same keys), the keys must arrive with their PC scan
// codes, a terminal made smaller shows the screen clipped, and the terminal
// must be as it was once the program has ended.
#include <gtest/gtest.h>

#include "tests/host/vpcdemo.h"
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

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool WaitForFile(const std::string& path) {
  return testsupport::WaitUntil([&] { return !ReadFile(path).empty(); });
}

TEST(TmuxRun, TerminalShowsTheMachineScreenAndTypesPcKeys) {
  ScratchFolder folder("host_e2e_");
  // The machine's own screen after the same three keys, from a headless run
  // that a stop signal ends while it waits for the fourth.
  std::string dump = folder / "screen.txt";
  RunShell("VPC_SCREEN=dump:" + dump + " VPC_KEYS='{F1}{Ctrl-Up}{Alt-x}' " +
           "timeout --preserve-status -s TERM 2 " + DemoPath() + " 4 </dev/null >/dev/null 2>&1");
  std::vector<std::string> machine = Lines(ReadFile(dump));
  ASSERT_EQ(machine.size(), 25u);

  TmuxSession tmux("TERM=xterm-256color VPC_SOUND=none " + DemoPath() + " 4; echo $? > " +
                       (folder / "status") + "; stty -a > " + (folder / "stty") + "; sleep 30",
                   100, 30);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.WaitForText("Press 4 keys.")) << tmux.Screen();
  tmux.SendKey("F1");
  tmux.SendKey("C-Up");
  tmux.SendKey("M-x");
  ASSERT_TRUE(tmux.WaitForText("Key 3:")) << tmux.Screen();

  std::vector<std::string> shown = Lines(tmux.Screen());
  ASSERT_GE(shown.size(), 25u);
  for (size_t r = 0; r < 25; ++r) {
    EXPECT_EQ(RightTrimmed(shown[r]), RightTrimmed(machine[r])) << "row " << r;
  }
  for (size_t r = 25; r < shown.size(); ++r) EXPECT_EQ(RightTrimmed(shown[r]), "");
  EXPECT_NE(shown[7].find("Key 1: char 00h ''  scan 3Bh  shift 00h"), std::string::npos);
  EXPECT_NE(shown[8].find("Key 2: char 00h ''  scan 8Dh  shift 04h"), std::string::npos);
  EXPECT_NE(shown[9].find("Key 3: char 00h ''  scan 2Dh  shift 08h"), std::string::npos);

  // Colours: the yellow title and the bright green key lines on the blue box.
  std::vector<std::string> coloured = Lines(tmux.Screen(true));
  EXPECT_NE(coloured[4].find("\x1b[93m vpcdemo "), std::string::npos) << coloured[4];
  EXPECT_NE(coloured[4].find("44m"), std::string::npos);
  EXPECT_NE(coloured[7].find("\x1b[92mKey 1"), std::string::npos) << coloured[7];
  // The cursor stands where the BIOS has it: after the last text written.
  EXPECT_EQ(tmux.Show("#{cursor_flag} #{cursor_x},#{cursor_y}"), "1 56,9\n");

  // Shrunk below the screen: the top-left part, and the last row says so.
  tmux.Resize(60, 20);
  ASSERT_TRUE(tmux.WaitForText("clipped")) << tmux.Screen();
  shown = Lines(tmux.Screen());
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_NE(shown[19].find("Screen 80x25 clipped"), std::string::npos) << shown[19];
  EXPECT_EQ(RightTrimmed(shown[9]),
            "              \u2551  Key 3: char 00h ''  scan 2Dh  shift 08h");
  tmux.Resize(100, 30);
  ASSERT_TRUE(tmux.WaitForText("Key 3:")) << tmux.Screen();

  tmux.SendKey("q");
  ASSERT_TRUE(WaitForFile(folder / "status"));
  EXPECT_EQ(ReadFile(folder / "status"), "113\n");
  ASSERT_TRUE(WaitForFile(folder / "stty"));
  std::string stty = ReadFile(folder / "stty");
  EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
  // Back on the normal screen, which keeps the program's last screen.
  EXPECT_EQ(tmux.Show("#{alternate_on}"), "0\n");
  std::vector<std::string> after = Lines(tmux.Screen());
  ASSERT_GE(after.size(), 16u);
  EXPECT_EQ(RightTrimmed(after[15]),
            "              \u2551  Error level 113." + std::string(32, ' ') + "\u2551");
}

}  // namespace
}  // namespace host
