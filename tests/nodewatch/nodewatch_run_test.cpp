// The real nodewatch on a terminal under tmux, attached to a door's socket
// played by the test: the whole screen at once on attach and its changes
// after, the keys as a door's keyboard gets them (the watcher's own keys
// kept back), the door's end, a smaller terminal, the errors of a
// connection, and the list of a folder of sockets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "tests/nodewatch/fake_door.h"
#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"
#include "tools/nodewatch/node_info.h"

namespace nodewatchtest {
namespace {

using namespace std::chrono_literals;
using testsupport::Lines;
using testsupport::ScratchFolder;
using testsupport::TmuxSession;

const std::string kNodewatch = std::string(GLYPH_BUILD_DIR) + "/tools/nodewatch/nodewatch";

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// nodewatch on ARG (run through `runner`, when given); when it ends the
// pane says "status=N" and stays.
std::string WatcherCommand(const std::string& arg, const std::string& runner = "") {
  return "TERM=xterm-256color " + runner + kNodewatch + " '" + arg + "'; echo status=$?; sleep 60";
}

std::vector<std::string> NumberedRows(const std::string& what) {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; ++r) rows.push_back(what + " row " + std::to_string(r));
  return rows;
}

bool HaveTmux() { return testsupport::HaveProgram("tmux"); }

TEST(NodewatchRun, AttachShowsTheWholeScreenThenWhatChanges) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux not installed";
  ScratchFolder folder("nodewatch_");
  FakeDoor door(folder / "node1.sock");
  ASSERT_TRUE(door.listening());
  TmuxSession tmux(WatcherCommand(door.path()), 80, 25);
  ASSERT_TRUE(door.Accept());
  host::ScreenSnapshot screen = TextScreen(NumberedRows("door"));
  screen.geometry.cursorRow = 5;
  screen.geometry.cursorColumn = 10;
  ASSERT_TRUE(door.Greet(screen));
  ASSERT_TRUE(tmux.WaitForText("door row 24")) << tmux.Screen();
  std::vector<std::string> shown = tmux.Rows();
  ASSERT_EQ(shown.size(), 25u);
  for (int r = 0; r < 25; ++r)
    EXPECT_EQ(RightTrimmed(shown[size_t(r)]), "door row " + std::to_string(r));
  EXPECT_EQ(tmux.Show("#{alternate_on} #{cursor_x},#{cursor_y}"), "1 10,5\n");

  // Rows 7 and 8 change and the cursor moves: a rows message of that band.
  for (size_t c = 0; c < 80; ++c) {
    screen.cells[7 * 80 + c] = uint16_t(0x1E00 | uint8_t(c < 7 ? "changed"[c] : ' '));
    screen.cells[8 * 80 + c] = uint16_t(0x0700 | uint8_t(c < 4 ? "also"[c] : ' '));
  }
  screen.geometry.cursorRow = 8;
  screen.geometry.cursorColumn = 4;
  std::string rows;
  host::EncodeWatchRows(screen, 7, 2, rows);
  ASSERT_TRUE(door.Send(rows));
  ASSERT_TRUE(tmux.WaitForText("also")) << tmux.Screen();
  shown = tmux.Rows();
  ASSERT_EQ(shown.size(), 25u);
  EXPECT_EQ(RightTrimmed(shown[6]), "door row 6");
  EXPECT_EQ(RightTrimmed(shown[7]), "changed");
  EXPECT_EQ(RightTrimmed(shown[8]), "also");
  EXPECT_EQ(RightTrimmed(shown[9]), "door row 9");
  EXPECT_EQ(tmux.Show("#{cursor_x},#{cursor_y}"), "4,8\n");
  // Yellow on blue, as attribute 1Eh is.
  std::vector<std::string> coloured = Lines(tmux.Screen(true));
  EXPECT_NE(coloured[7].find("93m"), std::string::npos) << coloured[7];
  EXPECT_NE(coloured[7].find("44m"), std::string::npos) << coloured[7];
}

// A key as the door's keyboard gets it: character, scan code, and the
// shift flags that matter (0040:0017's low bits: 03h either Shift, 04h
// Ctrl, 08h Alt).
struct Typed {
  const char* tmuxKey;
  uint8_t ascii;
  uint8_t scan;
  uint8_t shiftMask;  // one of these bits is set
  bool ctrlBreak;
};

TEST(NodewatchRun, KeysReachTheDoorAsTypedButTheWatchersOwn) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux not installed";
  ScratchFolder folder("nodewatch_");
  FakeDoor door(folder / "node1.sock");
  TmuxSession tmux(WatcherCommand(door.path()), 80, 25);
  ASSERT_TRUE(door.Accept());
  ASSERT_TRUE(door.Greet(TextScreen({"keys"})));
  ASSERT_TRUE(tmux.WaitForText("keys"));
  // The BIOS's words: 'a' 1E61h, Shift-Up 4800h, Alt-C 2E00h, F1 3B00h,
  // Enter 1C0Dh, Esc 011Bh; Ctrl-Break has no word of its own.
  const Typed keys[] = {
      {"a", 0x61, 0x1E, 0, false},      {"S-Up", 0x00, 0x48, 0x03, false},
      {"M-c", 0x00, 0x2E, 0x08, false}, {"F1", 0x00, 0x3B, 0, false},
      {"Enter", 0x0D, 0x1C, 0, false},  {"C-\\", 0x00, 0x00, 0x04, true},
      {"Escape", 0x1B, 0x01, 0, false},
  };
  for (const Typed& k : keys) {
    // Ctrl-C, typed before each, reaches the door as nothing at all.
    tmux.SendKey("C-c");
    tmux.SendKey(k.tmuxKey);
    std::optional<pc::KeyStroke> got = door.NextKey();
    ASSERT_TRUE(got) << k.tmuxKey;
    EXPECT_EQ(got->ascii, k.ascii) << k.tmuxKey;
    EXPECT_EQ(got->scan, k.scan) << k.tmuxKey;
    EXPECT_EQ(got->ctrlBreak, k.ctrlBreak) << k.tmuxKey;
    if (k.shiftMask)
      EXPECT_NE(got->shiftFlags & k.shiftMask, 0) << k.tmuxKey;
    else
      EXPECT_EQ(got->shiftFlags, 0) << k.tmuxKey;
  }
  // Ctrl-] detaches: the watcher closes its end, says so and ends well.
  tmux.SendKey("C-]");
  EXPECT_TRUE(door.WaitForClose());
  EXPECT_FALSE(door.NextKey(0ms)) << "Ctrl-C or Ctrl-] went to the door";
  ASSERT_TRUE(tmux.WaitForText("status=0")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitForText("Detached from " + door.path() + "; the door goes on."));
  EXPECT_EQ(tmux.Show("#{alternate_on}"), "0\n");
}

TEST(NodewatchRun, ADoorThatEndsLeavesItsLastScreenAndTheFreeLine) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux not installed";
  ScratchFolder folder("nodewatch_");
  FakeDoor door(folder / "node1.sock");
  TmuxSession tmux(WatcherCommand(door.path()), 80, 30);
  ASSERT_TRUE(door.Accept());
  ASSERT_TRUE(door.Greet(TextScreen({"", "last words of the door"})));
  ASSERT_TRUE(tmux.WaitForText("last words of the door"));
  std::string end;
  host::EncodeWatchEnd("Node 1 is free.", end);
  ASSERT_TRUE(door.Send(end));
  door.HangUp();
  ASSERT_TRUE(tmux.WaitForText("status=0")) << tmux.Screen();
  EXPECT_EQ(tmux.Show("#{alternate_on}"), "0\n");
  std::vector<std::string> shown = tmux.Rows();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(RightTrimmed(shown[0]), "");
  EXPECT_EQ(RightTrimmed(shown[1]), "last words of the door");
  EXPECT_EQ(RightTrimmed(shown[2]), "Node 1 is free.");
  EXPECT_EQ(RightTrimmed(shown[3]), "status=0");
}

TEST(NodewatchRun, ASmallerTerminalShowsTheClippingNoticeAndAResizeRepaints) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux not installed";
  ScratchFolder folder("nodewatch_");
  FakeDoor door(folder / "node1.sock");
  TmuxSession tmux(WatcherCommand(door.path()), 60, 20);
  ASSERT_TRUE(door.Accept());
  ASSERT_TRUE(door.Greet(TextScreen(NumberedRows("door"))));
  ASSERT_TRUE(tmux.WaitForText("clipped")) << tmux.Screen();
  std::vector<std::string> shown = tmux.Rows();
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_EQ(RightTrimmed(shown[18]), "door row 18");
  EXPECT_NE(shown[19].find("Screen 80x25 clipped to this 60x20 terminal"), std::string::npos)
      << shown[19];
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitForText("door row 24")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("clipped"), std::string::npos) << tmux.Screen();
}

// A door that goes away without its end: after its greeting (killed, say),
// or before it (a door refuses a watcher of another user so).
TEST(NodewatchRun, ADoorGoneWithoutItsEndIsAFailure) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux not installed";
  for (bool greeted : {true, false}) {
    ScratchFolder folder("nodewatch_");
    FakeDoor door(folder / "node1.sock");
    TmuxSession tmux(WatcherCommand(door.path()), 160, 25);
    ASSERT_TRUE(door.Accept());
    if (greeted) {
      ASSERT_TRUE(door.Greet(TextScreen({"about to vanish"})));
      ASSERT_TRUE(tmux.WaitForText("about to vanish"));
    }
    door.HangUp();
    ASSERT_TRUE(tmux.WaitForText("status=1")) << tmux.Screen();
    EXPECT_TRUE(tmux.WaitForText(
        greeted ? "the door's connection broke off without an end"
                : "the door closed the connection without a greeting (it takes watchers of "
                  "its own user and root only)"))
        << tmux.Screen();
    EXPECT_EQ(tmux.Show("#{alternate_on}"), "0\n");
  }
}

// The door's speaker rings the watcher's terminal.
TEST(NodewatchRun, TheDoorsBellRingsTheTerminal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux not installed";
  ScratchFolder folder("nodewatch_");
  FakeDoor door(folder / "node1.sock");
  TmuxSession tmux(WatcherCommand(door.path()), 80, 25);
  ASSERT_TRUE(door.Accept());
  ASSERT_TRUE(door.Greet(TextScreen({"quiet so far"})));
  ASSERT_TRUE(tmux.WaitForText("quiet so far"));
  EXPECT_EQ(tmux.Show("#{window_bell_flag}"), "0\n");
  std::string bell;
  host::EncodeWatchBell(bell);
  ASSERT_TRUE(door.Send(bell));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return tmux.Show("#{window_bell_flag}") == "1\n"; }));
}

// The process a shell of the pane runs: its only child.
pid_t ChildOf(pid_t shell) {
  std::string children = testsupport::ReadFile("/proc/" + std::to_string(shell) + "/task/" +
                                               std::to_string(shell) + "/children");
  return children.empty() ? -1 : pid_t(std::stoi(children));
}

// Ended by a signal, nodewatch still gives the terminal back as it found it.
TEST(NodewatchRun, EndedByASignalItLeavesTheTerminalAsItWas) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux not installed";
  ScratchFolder folder("nodewatch_");
  FakeDoor door(folder / "node1.sock");
  TmuxSession tmux("TERM=xterm-256color " + kNodewatch + " '" + door.path() +
                       "'; echo status=$?; stty -a > '" + (folder / "stty") + "'; sleep 60",
                   80, 25);
  ASSERT_TRUE(door.Accept());
  ASSERT_TRUE(door.Greet(TextScreen({"watched"})));
  ASSERT_TRUE(tmux.WaitForText("watched"));
  EXPECT_EQ(tmux.Show("#{alternate_on}"), "1\n");
  pid_t watcher = ChildOf(std::stoi(tmux.Show("#{pane_pid}")));
  ASSERT_GT(watcher, 0);
  ASSERT_EQ(kill(watcher, SIGTERM), 0);
  ASSERT_TRUE(tmux.WaitForText("status=143")) << tmux.Screen();  // 128 + SIGTERM
  EXPECT_EQ(tmux.Show("#{alternate_on}"), "0\n");
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return !testsupport::ReadFile(folder / "stty").empty(); }));
  std::string stty = testsupport::ReadFile(folder / "stty");
  EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
  EXPECT_TRUE(door.WaitForClose());
}

// A socket nobody listens on any more: bound, then closed.
void LeaveDeadSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

TEST(NodewatchRun, ConnectionErrorsSayWhatIsWrongAndFail) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux not installed";
  ScratchFolder folder("nodewatch_");
  std::ofstream(folder / "plain.sock") << "not a socket";
  LeaveDeadSocket(folder / "dead.sock");
  FakeDoor door(folder / "door.sock");
  struct Case {
    std::string path;
    std::string says;
    std::string runner;  // what runs nodewatch
  };
  std::vector<Case> cases = {
      {folder / "missing.sock", "missing.sock: no such socket", ""},
      {folder / "plain.sock", "plain.sock: not a socket", ""},
      {folder / "dead.sock", "dead.sock: nobody serves this socket", ""},
      {"/tmp/" + std::string(120, 'x') + ".sock", "too long for a socket address", ""},
  };
  // A user who may not enter the folder (root enters any).
  if (testsupport::HaveProgram("setpriv")) {
    ASSERT_EQ(chmod(folder.path.c_str(), 0700), 0);
    cases.push_back({folder / "door.sock", "door.sock: permission denied",
                     "setpriv --reuid=65534 --regid=65534 --clear-groups "});
  }
  for (const Case& c : cases) {
    TmuxSession tmux(WatcherCommand(c.path, c.runner), 200, 10);
    EXPECT_TRUE(tmux.WaitForText("status=1")) << c.path << "\n" << tmux.Screen();
    EXPECT_TRUE(tmux.WaitForText("nodewatch: ")) << c.path;
    EXPECT_NE(tmux.Screen().find(c.says), std::string::npos) << tmux.Screen();
  }
}

TEST(NodewatchRun, AFolderListsItsNodesToPickAndSwitchBetween) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux not installed";
  ScratchFolder folder("nodewatch_");
  FakeDoor node1(folder / "node1.sock");
  FakeDoor node2(folder / "node2.sock");
  FakeDoor node10(folder / "node10.sock");
  ASSERT_EQ(nodewatch::WriteNodeInfo(folder / "node1.info", {"Kim Caller", "2027-01-03 07:12:05"}),
            "");
  // As another BBS might write it, with an escape in the name.
  std::ofstream(folder / "node2.info") << "start=2027-01-03 07:13:00\ncaller=Lou \x1b[2JLogged\n";
  TmuxSession tmux(WatcherCommand(folder.path.string()), 100, 25);
  ASSERT_TRUE(tmux.WaitForText("node10")) << tmux.Screen();
  std::vector<std::string> shown = tmux.Rows();
  auto rowOf = [&](const std::string& text) {
    for (size_t r = 0; r < shown.size(); ++r)
      if (shown[r].find(text) != std::string::npos) return int(r);
    return -1;
  };
  int first = rowOf("node1 ");
  ASSERT_GE(first, 0) << tmux.Screen();
  EXPECT_EQ(RightTrimmed(shown[size_t(first)]),
            "1   node1      Kim Caller                       2027-01-03 07:12:05");
  // The name's escape is shown, not obeyed.
  EXPECT_EQ(RightTrimmed(shown[size_t(first + 1)]),
            "2   node2      Lou \\x1B[2JLogged                2027-01-03 07:13:00");
  EXPECT_EQ(RightTrimmed(shown[size_t(first + 2)]), "3   node10     (no call facts beside it)");

  // A node's number attaches to it; Ctrl-] goes back to the list.
  tmux.SendText("2");
  ASSERT_TRUE(node2.Accept());
  ASSERT_TRUE(node2.Greet(TextScreen({"the screen of node 2"})));
  ASSERT_TRUE(tmux.WaitForText("the screen of node 2")) << tmux.Screen();
  tmux.SendKey("C-]");
  EXPECT_TRUE(node2.WaitForClose());
  ASSERT_TRUE(tmux.WaitForText("Detached from node2; the door goes on.")) << tmux.Screen();
  // Up to node 1 and Enter; its door ends while watched: back at the list,
  // which says so.
  tmux.SendKey("Up");
  tmux.SendKey("Enter");
  ASSERT_TRUE(node1.Accept());
  ASSERT_TRUE(node1.Greet(TextScreen({"the screen of node 1"})));
  ASSERT_TRUE(tmux.WaitForText("the screen of node 1")) << tmux.Screen();
  std::string end;
  host::EncodeWatchEnd("Node 1 is free.", end);
  ASSERT_TRUE(node1.Send(end));
  node1.HangUp();
  ASSERT_TRUE(tmux.WaitForText("node1: Node 1 is free.")) << tmux.Screen();
  tmux.SendText("q");
  EXPECT_TRUE(tmux.WaitForText("status=0")) << tmux.Screen();
}

}  // namespace
}  // namespace nodewatchtest
