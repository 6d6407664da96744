// The door's executable as the BBS runs it: headless with a screen dump,
// several nodes at once on one wall while a plain reader reads it, a disk
// that fills up, a real terminal under tmux, and a sysop typing from a
// watcher of the door's socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "pc/bios/keys.h"
#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"
#include "tests/support/wall/process_fixture.h"
#include "tests/support/wall/wall_fixture.h"
#include "tests/support/watch/watch_client.h"
#include "tests/wall/wall_reader.h"
#include "wall/wall.h"

namespace {

const std::string kDefault(kDefaultWallLine);

std::vector<std::string> WallFileLines(const WallFolder& folder) {
  return testsupport::DosLines(folder.ReadWall());
}

TEST(Glyphrack, HeadlessVisitShowsTheWallAndStoresTheLine) {
  WallFolder folder;
  std::string dump = folder.File("screen").string();
  testsupport::Child door = StartDoor(
      folder.path,
      {"VPC_SCREEN=dump:" + dump, "VPC_KEYS=Hi there{Enter}", "VPC_CLOCK=1996-12-21T12:00:00"});
  ASSERT_EQ(WaitForDoor(door), 0);

  std::vector<std::string> rows = DumpRows(dump);
  std::vector<std::string> attrs = DumpRows(dump + ".attr");
  ASSERT_GE(rows.size(), 25u);
  ASSERT_GE(attrs.size(), 25u);
  // The status bar holds the top two rows: the door's title is on the first.
  EXPECT_NE(rows[0].find("gLYPHrACK v1.o fOR pC-eXPRESS Coded by tWIGmOTH"), std::string::npos);
  constexpr int kBar = 2;
  EXPECT_EQ(rows[kBar + 0].rfind("gLYPHrACK v1.o by tWIGmOTH of bRAMBLEs [bRL]!", 0), 0u);
  EXPECT_EQ(attrs[kBar + 0].substr(0, 2), "06");
  EXPECT_EQ(rows[kBar + 1].rfind(std::string(76, '='), 0), 0u);
  EXPECT_EQ(attrs[kBar + 1].substr(0, 2), "07");
  for (int row = kBar + 2; row <= kBar + 11; ++row) {
    EXPECT_EQ(rows[row].rfind(kDefault + "    ", 0), 0u) << row;
    EXPECT_EQ(attrs[row].substr(0, 2), "02") << row;
  }
  EXPECT_EQ(rows[kBar + 12].rfind(std::string(76, '='), 0), 0u);
  EXPECT_EQ(rows[kBar + 13].rfind("> Hi there ", 0), 0u);
  EXPECT_EQ(attrs[kBar + 13].substr(0, 2), "01");  // the blue mark
  EXPECT_EQ(attrs[kBar + 13].substr(4, 2), "02");  // the line in green

  std::vector<std::string> expected(9, kDefault);
  expected.push_back("Hi there");
  EXPECT_EQ(WallFileLines(folder), expected);
}

TEST(Glyphrack, IdleCallerIsWarnedAndTimedOut) {
  WallFolder folder;
  std::string dump = folder.File("screen").string();
  std::ofstream(folder.File("TIMEOUT.ASC"), std::ios::binary) << "Gone fishing.\r\n";
  // The machine clock runs 200 times as fast, so three minutes pass in about
  // a second.
  std::string log = folder.File("door.log").string();
  testsupport::Child door = StartDoor(folder.path, {"VPC_SCREEN=dump:" + dump, "VPC_LOG=" + log,
                                                    "VPC_CLOCK=1996-12-21T12:00:00,x200"});
  ASSERT_EQ(WaitForDoor(door), 0);
  std::string screen;
  for (const std::string& row : DumpRows(dump)) screen += row + "\n";
  EXPECT_NE(screen.find("Warning: Inactivity timeout in 60 sec."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Gone fishing."), std::string::npos) << screen;
  EXPECT_NE(screen.find("MORBiN: Inactivity occured at 12:0"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" on Saturday December 21, 1996."), std::string::npos) << screen;
  // The visit never finished its line: the wall is the new default one.
  EXPECT_EQ(WallFileLines(folder), std::vector<std::string>(10, kDefault));
  std::ifstream logFile(log);
  std::string logText((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(logText.find("]: end: error level 0, inactivity time-out\n"), std::string::npos)
      << logText;
  EXPECT_EQ(logText.find("line added"), std::string::npos) << logText;
}

TEST(Glyphrack, NodesAddingAtOnceLoseNoLine) {
  WallFolder folder;
  constexpr int kNodes = 8;
  std::vector<testsupport::Child> doors;
  for (int node = 0; node < kNodes; ++node) {
    doors.push_back(StartDoor(
        folder.path,
        {"VPC_SCREEN=none", "VPC_KEYS=node " + std::to_string(node) + " was here{Enter}"}));
  }
  for (testsupport::Child& door : doors) EXPECT_EQ(WaitForDoor(door), 0);
  std::vector<std::string> lines = WallFileLines(folder);
  ASSERT_EQ(lines.size(), 10u);
  for (int node = 0; node < kNodes; ++node) {
    std::string mine = "node " + std::to_string(node) + " was here";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), mine), 1) << mine;
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kDefault), 10 - kNodes);
}

// A web page or a script reading the wall while many nodes add to it finds
// it every time, ten whole lines.
TEST(Glyphrack, AReaderNeverFindsTheWallMissingWhileNodesAdd) {
  WallFolder folder;
  folder.WriteWall(WallBytes(std::vector<std::string>(10, kDefault)));
  WallReader reader(folder.File("GLYPHRAC.DAT"));
  ASSERT_TRUE(reader.started());
  constexpr int kNodes = 16;
  std::vector<testsupport::Child> doors;
  for (int node = 0; node < kNodes; ++node) {
    doors.push_back(StartDoor(
        folder.path, {"VPC_SCREEN=none", "VPC_KEYS=node " + std::to_string(node) + "{Enter}"}));
  }
  for (testsupport::Child& door : doors) EXPECT_EQ(WaitForDoor(door), 0);
  WallReader::Counts seen = reader.Stop();
  EXPECT_GT(seen.reads, 0);
  EXPECT_EQ(seen.missing, 0) << "of " << seen.reads << " reads";
  EXPECT_EQ(seen.broken, 0) << "of " << seen.reads << " reads";
  EXPECT_EQ(WallFileLines(folder).size(), 10u);
}

// The sysop, watching a headless node from another terminal, types the
// line into the wall's editor: the socket is the node's local keyboard.
TEST(Glyphrack, ALineTypedFromAWatcherGoesOnTheWall) {
  WallFolder folder;
  std::string socketPath = folder.File("node1").string();
  std::string dump = folder.File("screen").string();
  testsupport::Child door =
      StartDoor(folder.path, {"VPC_SCREEN=dump:" + dump, "VPC_WATCH=" + socketPath});
  host::WatchClient watcher;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return watcher.Connect(socketPath); }));
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("gLYPHrACK v1.o by tWIGmOTH"); }));
  for (char c : std::string("the sysop was here"))
    watcher.SendKey(pc::StrokeForChar(uint8_t(c), 0));
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("> the sysop was here"); }));
  watcher.SendKey(pc::StrokeForKey(pc::PcKey::kEnter, 0));
  ASSERT_TRUE(watcher.ReadToEnd());
  EXPECT_TRUE(watcher.ended);
  EXPECT_EQ(watcher.endText, "glyphrack has ended (error level 0): the node is free.");
  EXPECT_EQ(WaitForDoor(door), 0);
  std::vector<std::string> lines = WallFileLines(folder);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.back(), "the sysop was here");
  std::vector<std::string> rows = DumpRows(dump);
  ASSERT_EQ(rows.size(), 25u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(watcher.Row(r), rows[size_t(r)]) << "row " << r;
}

// Alt-J from a watcher of a headless door: the interpreter runs on the
// door's screen, which the watcher sees, and the host command's output comes
// to that screen through DOS's standard output, there being no terminal to
// hand over. EXIT brings the editor back with what was typed before.
TEST(Glyphrack, AShellStartedFromAWatcherRunsOnTheDoorsScreen) {
  WallFolder folder;
  std::string socketPath = folder.File("node1").string();
  testsupport::Child door = StartDoor(folder.path, {"VPC_SCREEN=none", "VPC_WATCH=" + socketPath});
  host::WatchClient watcher;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return watcher.Connect(socketPath); }));
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("gLYPHrACK v1.o by tWIGmOTH"); }));
  auto type = [&](const std::string& text) {
    for (char c : text) watcher.SendKey(pc::StrokeForChar(uint8_t(c), 0));
  };
  type("before");
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("> before"); }));
  watcher.SendKey(pc::StrokeForChar('j', pc::kModAlt));
  auto screen = [&] {
    std::string rows;
    for (int r = 0; r < 25; ++r) rows += watcher.Row(r) + "\n";
    return rows;
  };
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("Type \"EXIT\" to return to MORBiN"); }))
      << screen();
  type("LINUX echo from the host $((6 * 7))");
  watcher.SendKey(pc::StrokeForKey(pc::PcKey::kEnter, 0));
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("from the host 42"); }));
  type("EXIT");
  watcher.SendKey(pc::StrokeForKey(pc::PcKey::kEnter, 0));
  // The kit empties the keyboard after the shell, then greets the caller
  // back: what is typed from then on reaches the editor.
  ASSERT_TRUE(watcher.ReadUntil([&] { return watcher.Shows("Thnx for waiting."); })) << screen();
  type(" after");
  watcher.SendKey(pc::StrokeForKey(pc::PcKey::kEnter, 0));
  ASSERT_TRUE(watcher.ReadToEnd());
  EXPECT_EQ(WaitForDoor(door), 0);
  std::vector<std::string> lines = WallFileLines(folder);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.back(), "before after");
}

TEST(Glyphrack, FullDiskDuringTheRewriteLeavesTheOldWall) {
  WallFolder folder;
  std::vector<std::string> old;
  for (int i = 1; i <= 10; ++i)
    old.push_back("an old line of the wall, number " + std::to_string(i));
  folder.WriteWall(WallBytes(old));
  // Room for the first few lines of the new wall only.
  testsupport::Child door =
      StartDoor(folder.path, {"VPC_SCREEN=none", "VPC_KEYS=lost{Enter}"}, 200);
  // The failed write is a run-time error, trapped and reported: level 0.
  EXPECT_EQ(WaitForDoor(door), 0);
  EXPECT_EQ(WallFileLines(folder), old);
}

TEST(Glyphrack, RunsOnARealTerminalUnderTmux) {
  if (!testsupport::HaveProgram("tmux")) GTEST_SKIP() << "tmux not installed";
  WallFolder folder;
  std::string status = folder.File("status").string();
  std::string door = std::string(GLYPH_BUILD_DIR) + "/wall/glyphrack";
  testsupport::TmuxSession tmux("cd " + folder.path.string() + " && env -i TERM=xterm " + door +
                                    "; echo $? > " + status + "; sleep 30",
                                80, 25);
  ASSERT_TRUE(tmux.started());
  bool shown = tmux.WaitForText("bRAMBLEs [bRL]!");
  EXPECT_TRUE(shown) << tmux.Screen();
  // The log goes to standard error, this terminal too: while the screen is
  // painted there its lines wait (the start line has been written by now).
  EXPECT_EQ(tmux.Screen().find("glyphrack["), std::string::npos) << tmux.Screen();
  if (shown) {
    // Typed as a person types, a key at a time: the door throws away keys
    // typed ahead of the one it is handling, as it does on a real PC.
    tmux.Type("typed in tmux", std::chrono::milliseconds(60));
    tmux.SendKey("Enter");
    // The status is there once the shell has written it, not when it has
    // only made the file.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !testsupport::ReadFile(status).empty(); }));
  }
  std::string pane = tmux.Screen();
  std::ifstream in(status);
  int exitStatus = -1;
  in >> exitStatus;
  EXPECT_EQ(exitStatus, 0) << pane;
  // Once the terminal is given back, the log comes under the last screen.
  size_t lastScreenLine = pane.find("> typed in tmux");
  size_t startLine = pane.find("glyphrack[");
  EXPECT_NE(lastScreenLine, std::string::npos) << pane;
  EXPECT_NE(startLine, std::string::npos) << pane;
  EXPECT_LT(lastScreenLine, startLine) << pane;
  EXPECT_NE(pane.find("]: end: error level 0, normal end"), std::string::npos) << pane;
  std::vector<std::string> lines = WallFileLines(folder);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines.back(), "typed in tmux");
}

}  // namespace
