// The sysop watching and taking over a node of minibbs: a real telnet
// caller under tmux, the real door, and nodewatch under tmux on the node's
// socket (or on the folder of sockets). What the watcher shows, what its
// keys do to the call as the door's own keyboard would, and the door's end
// seen from the watcher.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/remote/door_process.h"
#include "tests/remote/minibbs_fixture.h"
#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;
using testsupport::TmuxSession;

const std::string kNodewatch = std::string(GLYPH_BUILD_DIR) + "/tools/nodewatch/nodewatch";
constexpr const char* kFrame =
    "============================================================================";
constexpr const char* kHeader = "gLYPHrACK v1.o by tWIGmOTH of bRAMBLEs [bRL]!";
// The status bar's first page, on the door's top row.
constexpr const char* kBarTitle = "gLYPHrACK v1.o fOR pC-eXPRESS";
constexpr const char* kFreeLine = "glyphrack has ended (error level 0): the node is free.";
// Keys typed at a terminal a little apart, as a person types.
constexpr auto kKeyGap = 150ms;

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool HaveTools() { return testsupport::HaveProgram("telnet") && testsupport::HaveProgram("tmux"); }

// A board with one node and a caller in the door: Kim Caller's telnet
// under tmux, at the wall's prompt.
class WatchedBoard {
 public:
  WatchedBoard()
      : bbs_(Prepared(folder_), {"--nodes", "1"}),
        caller_("telnet 127.0.0.1 " + std::to_string(bbs_.port()) + "; sleep 60", 80, 25) {}
  // The caller has given the name and sees the wall's prompt.
  bool InTheDoor() const {
    return bbs_.port() != 0 && caller_.WaitForText("Your name (Enter for a guest name):") &&
           (caller_.SendText("Kim Caller"), caller_.SendKey("Enter"), true) &&
           caller_.WaitForText(kFrame) && caller_.WaitForText(">") &&
           testsupport::WaitUntil([&] { return std::filesystem::exists(Socket()); });
  }
  std::string Folder() const { return std::filesystem::canonical(folder_.path).string(); }
  std::string WatchFolder() const { return Folder() + "/watch"; }
  std::string Socket() const { return WatchFolder() + "/node1.sock"; }
  const TmuxSession& caller() const { return caller_; }
  const NodeFolder& folder() const { return folder_; }
  Minibbs& bbs() { return bbs_; }

 private:
  // The board's chat banner, which the caller sees when the sysop opens chat.
  static const NodeFolder& Prepared(const NodeFolder& folder) {
    std::ofstream(folder.File("CHATSTART.ASC"), std::ios::binary)
        << "The sysop breaks in for a chat\r\n";
    return folder;
  }
  NodeFolder folder_;
  Minibbs bbs_;
  TmuxSession caller_;
};

// nodewatch on the path under tmux; when it ends the pane says "status=N"
// and stays. With `exec`, nodewatch is the pane's own process.
std::string WatcherCommand(const std::string& path, bool exec = false) {
  if (exec) return "exec " + kNodewatch + " " + path;
  return kNodewatch + " " + path + "; echo status=$?; sleep 60";
}

void TypeKeys(const TmuxSession& tmux, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    tmux.SendKey(key);
    std::this_thread::sleep_for(kKeyGap);
  }
}

// The rows of the wall on a screen: the header, a frame, ten lines, a
// frame, from the header's row on; empty when the header is not there.
std::vector<std::string> WallRows(const std::vector<std::string>& rows) {
  auto header = std::find_if(rows.begin(), rows.end(),
                             [](const std::string& row) { return RightTrimmed(row) == kHeader; });
  if (header == rows.end() || rows.end() - header < 13) return {};
  std::vector<std::string> wall;
  for (auto row = header; row != header + 13; ++row) wall.push_back(RightTrimmed(*row));
  return wall;
}

TEST(NodeWatch, AWatcherAttachingInTheMiddleOfTheWallSeesTheWholeScreen) {
  if (!HaveTools()) GTEST_SKIP() << "needs telnet and tmux";
  WatchedBoard board;
  ASSERT_TRUE(board.InTheDoor()) << board.caller().Screen();
  TmuxSession watcher(WatcherCommand(board.Socket()), 80, 25);
  ASSERT_TRUE(watcher.WaitForText(kFrame)) << watcher.Screen();
  // The door waits for the caller's key: nothing is drawn after the attach,
  // so all of this came with it.
  std::vector<std::string> shown = watcher.Rows();
  ASSERT_EQ(shown.size(), 25u);
  EXPECT_NE(shown[0].find(kBarTitle), std::string::npos) << shown[0];
  std::vector<std::string> wall = WallRows(shown);
  ASSERT_EQ(wall.size(), 13u) << watcher.Screen();
  EXPECT_EQ(wall, WallRows(board.caller().Rows())) << watcher.Screen();
  EXPECT_EQ(wall[1], kFrame);
  EXPECT_EQ(wall[2], DefaultWallLine());
  EXPECT_EQ(wall[12], kFrame);
  // The prompt, with the cursor after it, as the door's screen has it.
  auto header = std::find_if(shown.begin(), shown.end(),
                             [](const std::string& row) { return RightTrimmed(row) == kHeader; });
  size_t prompt = size_t(header - shown.begin()) + 13;
  ASSERT_LT(prompt, shown.size());
  EXPECT_EQ(RightTrimmed(shown[prompt]), ">");
  EXPECT_EQ(watcher.Show("#{cursor_y}"), std::to_string(prompt) + "\n");
}

TEST(NodeWatch, TheSysopChatsFromTheWatcherAndTheCallerSeesIt) {
  if (!HaveTools()) GTEST_SKIP() << "needs telnet and tmux";
  WatchedBoard board;
  ASSERT_TRUE(board.InTheDoor()) << board.caller().Screen();
  TmuxSession watcher(WatcherCommand(board.Socket()), 80, 25);
  ASSERT_TRUE(watcher.WaitForText(kFrame)) << watcher.Screen();
  TypeKeys(watcher, {"M-c"});
  ASSERT_TRUE(board.caller().WaitForText("The sysop breaks in for a chat"))
      << board.caller().Screen();
  watcher.Type("hi from the sysop", kKeyGap);
  EXPECT_TRUE(board.caller().WaitForText("hi from the sysop")) << board.caller().Screen();
  EXPECT_TRUE(watcher.WaitForText("hi from the sysop")) << watcher.Screen();
  // The caller's answer reaches the watcher; Esc ends the chat and the
  // caller's next line goes to the wall again.
  board.caller().Type("hello", kKeyGap);
  EXPECT_TRUE(watcher.WaitForText("hello")) << watcher.Screen();
  TypeKeys(watcher, {"Escape"});
  std::this_thread::sleep_for(kKeyGap);
  board.caller().Type("after the chat", kKeyGap);
  board.caller().SendKey("Enter");
  ASSERT_TRUE(board.caller().WaitForText("Back at minibbs")) << board.caller().Screen();
  EXPECT_EQ(board.folder().LastWallLine(), "after the chat");
  EXPECT_TRUE(watcher.WaitForText(kFreeLine)) << watcher.Screen();
}

TEST(NodeWatch, ShiftUpFromTheWatcherAddsAMinuteThatTheDropFileGets) {
  if (!HaveTools()) GTEST_SKIP() << "needs telnet and tmux";
  WatchedBoard board;
  ASSERT_TRUE(board.InTheDoor()) << board.caller().Screen();
  TmuxSession watcher(WatcherCommand(board.Socket()), 80, 25);
  ASSERT_TRUE(watcher.WaitForText(kFrame)) << watcher.Screen();
  // F2 shows the bar's page with the minutes: 30, and 31 after Shift-Up.
  // The door's clock starts on a full minute, so none passes in the test.
  TypeKeys(watcher, {"F2"});
  ASSERT_TRUE(watcher.WaitForText(" Min [ 30]")) << watcher.Screen();
  TypeKeys(watcher, {"S-Up"});
  ASSERT_TRUE(watcher.WaitForText(" Min [ 31]")) << watcher.Screen();
  board.caller().Type("one more minute", kKeyGap);
  board.caller().SendKey("Enter");
  EXPECT_TRUE(board.caller().WaitForText(
      "Back at minibbs: the door ended with error level 0, 31 minutes left."))
      << board.caller().Screen();
  EXPECT_EQ(minibbs::MinutesLeft(board.Folder(), 1), 31);
}

TEST(NodeWatch, AltHFromTheWatcherDropsTheCaller) {
  if (!HaveTools()) GTEST_SKIP() << "needs telnet and tmux";
  WatchedBoard board;
  ASSERT_TRUE(board.InTheDoor()) << board.caller().Screen();
  TmuxSession watcher(WatcherCommand(board.Socket()), 80, 25);
  ASSERT_TRUE(watcher.WaitForText(kFrame)) << watcher.Screen();
  TypeKeys(watcher, {"M-h"});
  EXPECT_TRUE(board.caller().WaitForText("Connection closed by foreign host."))
      << board.caller().Screen();
  EXPECT_EQ(board.caller().Screen().find("Back at minibbs"), std::string::npos)
      << "the caller was not dropped but taken back";
  // The watcher saw the door end, and the node is free: its facts are gone.
  EXPECT_TRUE(watcher.WaitForText("status=0")) << watcher.Screen();
  EXPECT_TRUE(watcher.WaitForText(kFreeLine)) << watcher.Screen();
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return !std::filesystem::exists(board.WatchFolder() + "/node1.info"); }));
}

TEST(NodeWatch, TwoWatchersSeeTheSameScreenAndBothType) {
  if (!HaveTools()) GTEST_SKIP() << "needs telnet and tmux";
  WatchedBoard board;
  ASSERT_TRUE(board.InTheDoor()) << board.caller().Screen();
  const TmuxSession first(WatcherCommand(board.Socket()), 80, 25);
  const TmuxSession second(WatcherCommand(board.Socket()), 80, 25);
  ASSERT_TRUE(first.WaitForText(kFrame)) << first.Screen();
  ASSERT_TRUE(second.WaitForText(kFrame)) << second.Screen();
  // Each types into the caller's line; everyone sees both.
  first.Type("ab", kKeyGap);
  second.Type("cd", kKeyGap);
  for (const TmuxSession* screen : {&first, &second, &board.caller()})
    EXPECT_TRUE(screen->WaitForText("> abcd")) << screen->Screen();
  EXPECT_EQ(first.Rows(), second.Rows());
  TypeKeys(first, {"Enter"});
  EXPECT_TRUE(board.caller().WaitForText("Back at minibbs")) << board.caller().Screen();
  EXPECT_EQ(board.folder().LastWallLine(), "abcd");
  for (const TmuxSession* screen : {&first, &second}) {
    EXPECT_TRUE(screen->WaitForText("status=0")) << screen->Screen();
    EXPECT_TRUE(screen->WaitForText(kFreeLine)) << screen->Screen();
  }
}

TEST(NodeWatch, AWatcherKilledAbruptlyLeavesTheCallGoingOn) {
  if (!HaveTools()) GTEST_SKIP() << "needs telnet and tmux";
  WatchedBoard board;
  ASSERT_TRUE(board.InTheDoor()) << board.caller().Screen();
  TmuxSession killed(WatcherCommand(board.Socket(), true), 80, 25);
  TmuxSession stays(WatcherCommand(board.Socket()), 80, 25);
  ASSERT_TRUE(killed.WaitForText(kFrame)) << killed.Screen();
  ASSERT_TRUE(stays.WaitForText(kFrame)) << stays.Screen();
  pid_t watcherPid = std::stoi(killed.Show("#{pane_pid}"));
  ASSERT_GT(watcherPid, 0);
  ASSERT_EQ(kill(watcherPid, SIGKILL), 0);
  // The caller goes on typing and the door takes it; the other watcher
  // sees it.
  board.caller().Type("still here", kKeyGap);
  EXPECT_TRUE(stays.WaitForText("> still here")) << stays.Screen();
  board.caller().SendKey("Enter");
  EXPECT_TRUE(board.caller().WaitForText(
      "Back at minibbs: the door ended with error level 0, 30 minutes left."))
      << board.caller().Screen();
  EXPECT_EQ(board.folder().LastWallLine(), "still here");
}

TEST(NodeWatch, ADoorThatEndsWhileWatchedLeavesItsLastScreenAndTheFreeLine) {
  if (!HaveTools()) GTEST_SKIP() << "needs telnet and tmux";
  WatchedBoard board;
  ASSERT_TRUE(board.InTheDoor()) << board.caller().Screen();
  // Tall enough for the last screen and the lines under it.
  TmuxSession watcher(WatcherCommand(board.Socket()), 80, 30);
  ASSERT_TRUE(watcher.WaitForText(kFrame)) << watcher.Screen();
  board.caller().Type("the last line", kKeyGap);
  board.caller().SendKey("Enter");
  ASSERT_TRUE(watcher.WaitForText("status=0")) << watcher.Screen();
  EXPECT_EQ(watcher.Show("#{alternate_on}"), "0\n");
  std::vector<std::string> shown = watcher.Rows();
  // The wall as the door left it: the line typed at the prompt under it.
  std::vector<std::string> wall = WallRows(shown);
  ASSERT_EQ(wall.size(), 13u) << watcher.Screen();
  auto typed = std::find(shown.begin(), shown.end(), std::string("> the last line"));
  ASSERT_NE(typed, shown.end()) << watcher.Screen();
  EXPECT_EQ(RightTrimmed(*(typed - 1)), kFrame);
  auto free = std::find_if(shown.begin(), shown.end(),
                           [](const std::string& row) { return RightTrimmed(row) == kFreeLine; });
  ASSERT_NE(free, shown.end()) << watcher.Screen();
  ASSERT_NE(free + 1, shown.end());
  EXPECT_EQ(RightTrimmed(*(free + 1)), "status=0");
}

TEST(NodeWatch, TheListOfTheWatchFolderNamesTheCaller) {
  if (!HaveTools()) GTEST_SKIP() << "needs telnet and tmux";
  WatchedBoard board;
  ASSERT_TRUE(board.InTheDoor()) << board.caller().Screen();
  TmuxSession watcher(WatcherCommand(board.WatchFolder()), 100, 25);
  ASSERT_TRUE(watcher.WaitForText("Kim Caller")) << watcher.Screen();
  std::vector<std::string> rows = watcher.Rows();
  auto node = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
    return row.find("node1") != std::string::npos;
  });
  ASSERT_NE(node, rows.end()) << watcher.Screen();
  // Number, node, caller, and the call's start as minibbs's host clock had it.
  EXPECT_TRUE(std::regex_match(RightTrimmed(*node),
                               std::regex("1   node1      Kim Caller +"
                                          "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << *node;
  // Picked, it shows the door's screen.
  watcher.SendText("1");
  EXPECT_TRUE(watcher.WaitForText(kFrame)) << watcher.Screen();
  EXPECT_TRUE(watcher.WaitForText(kBarTitle)) << watcher.Screen();
}

// Where the sockets go: a folder named by --watch-dir (made 0700), or none
// with --no-watch; the log line of the call says which.
TEST(NodeWatch, TheWatchFolderIsTheOneNamedOrNone) {
  for (bool watched : {true, false}) {
    NodeFolder folder;
    testsupport::ScratchFolder elsewhere("glywatch");
    std::string named = elsewhere / "eyes";
    Minibbs bbs(folder, watched ? std::vector<std::string>{"--nodes", "1", "--watch-dir", named}
                                : std::vector<std::string>{"--nodes", "1", "--no-watch"});
    ASSERT_NE(bbs.port(), 0);
    int fd = bbs.Connect();
    CallerScreen screen(fd);
    ASSERT_TRUE(screen.WaitFor("Your name") && screen.Send("Sam\r\n"));
    ASSERT_TRUE(screen.WaitFor(kFrame, 30s) && screen.WaitFor(">")) << screen.seen();
    std::string opens;
    for (std::optional<std::string> line; opens.empty() && (line = bbs.NextLogLine());) {
      if (line->find("opens the door") != std::string::npos) opens = *line;
    }
    std::string socket = named + "/node1.sock";
    if (watched) {
      EXPECT_TRUE(opens.ends_with("node 1: Sam opens the door, its screen on " + socket)) << opens;
      EXPECT_TRUE(testsupport::WaitUntil([&] { return std::filesystem::exists(socket); }));
      EXPECT_EQ(std::filesystem::status(named).permissions(), std::filesystem::perms::owner_all);
      EXPECT_EQ(testsupport::ReadFile(named + "/node1.info").rfind("caller=Sam\n", 0), 0u);
    } else {
      EXPECT_TRUE(opens.ends_with("node 1: Sam opens the door")) << opens;
      EXPECT_FALSE(std::filesystem::exists(folder.path / "watch"));
    }
    ASSERT_TRUE(screen.Send("x\r") && screen.WaitFor("Back at minibbs")) << screen.seen();
    // The call is over: its facts and the door's socket are gone.
    EXPECT_FALSE(std::filesystem::exists(named + "/node1.info"));
    EXPECT_FALSE(std::filesystem::exists(socket));
    close(fd);
  }
}

// A watch folder others could enter is refused before minibbs listens.
TEST(NodeWatch, MinibbsRefusesAnOpenWatchFolder) {
  NodeFolder folder;
  std::filesystem::path open = folder.path / "open";
  std::filesystem::create_directory(open);
  std::filesystem::permissions(open, std::filesystem::perms(0755));
  testsupport::Output run =
      testsupport::RunCapturing({.program = kMinibbs,
                                 .args = {"--listen", "127.0.0.1:0", "--dir", folder.path.string(),
                                          "--watch-dir", open.string()},
                                 .stdinFd = testsupport::kNullFd},
                                true);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.text, "minibbs: --watch-dir: " + open.string() +
                          " is open to group or others (mode 0755): the sockets are the nodes' "
                          "keyboards; make it 0700\n");
}

}  // namespace
}  // namespace remotetest
