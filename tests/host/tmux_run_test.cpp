// vpcdemo on a real terminal: tmux runs it in a detached session of a fixed
// size, types keys as a terminal sends them, and shows what reached the
// terminal. The screen must match the machine's own screen (the dump of a
// headless run with the same keys), the keys must arrive with their PC scan
// codes, a terminal made smaller shows the screen clipped, and the terminal
// must be as it was once the program has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/host/process_runner.h"

namespace host {
namespace {

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class TmuxSession {
 public:
  TmuxSession(const std::string& command, int columns, int rows)
      : socket_("host-e2e-" + std::to_string(getpid())) {
    RunShell(Tmux() + " new-session -d -s demo -x " + std::to_string(columns) + " -y " +
             std::to_string(rows) + " \"" + command + "\"");
  }
  ~TmuxSession() { RunShell(Tmux() + " kill-server 2>/dev/null"); }

  void Send(const std::string& keys) { RunShell(Tmux() + " send-keys -t demo " + keys); }
  void Resize(int columns, int rows) {
    RunShell(Tmux() + " resize-window -t demo -x " + std::to_string(columns) + " -y " +
             std::to_string(rows));
  }
  std::string Screen(bool withColours = false) {
    return Capture(Tmux() + " capture-pane -p " + (withColours ? "-e " : "") + "-t demo");
  }
  std::string Show(const std::string& format) {
    return Capture(Tmux() + " display-message -p -t demo '" + format + "'");
  }
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string Tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  std::string socket_;
};

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 100; ++i) {
    if (!ReadFile(path).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(TmuxRun, TerminalShowsTheMachineScreenAndTypesPcKeys) {
  ScratchFolder folder;
  // The machine's own screen after the same three keys, from a headless run
  // that a stop signal ends while it waits for the fourth.
  std::string dump = folder / "screen.txt";
  RunShell("VPC_SCREEN=dump:" + dump + " VPC_KEYS='{F1}{Ctrl-Up}{Alt-x}' " +
           "timeout --preserve-status -s TERM 2 " + DemoPath() + " 4 </dev/null >/dev/null 2>&1");
  std::vector<std::string> machine = Lines(ReadFile(dump));
  ASSERT_EQ(machine.size(), 25u);

  TmuxSession tmux("TERM=xterm-256color VPC_SOUND=none " + DemoPath() + " 4; echo \\$? > " +
                       (folder / "status") + "; stty -a > " + (folder / "stty") + "; sleep 30",
                   100, 30);
  ASSERT_TRUE(tmux.WaitFor("Press 4 keys.")) << tmux.Screen();
  tmux.Send("F1");
  tmux.Send("C-Up");
  tmux.Send("M-x");
  ASSERT_TRUE(tmux.WaitFor("Key 3:")) << tmux.Screen();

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
  ASSERT_TRUE(tmux.WaitFor("clipped")) << tmux.Screen();
  shown = Lines(tmux.Screen());
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_NE(shown[19].find("Screen 80x25 clipped"), std::string::npos) << shown[19];
  EXPECT_EQ(RightTrimmed(shown[9]),
            "              \u2551  Key 3: char 00h ''  scan 2Dh  shift 08h");
  tmux.Resize(100, 30);
  ASSERT_TRUE(tmux.WaitFor("Key 3:")) << tmux.Screen();

  tmux.Send("q");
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
