// The wall in one machine: loading, showing and adding lines, with the
// wall file in a host folder.
#include "wall/wall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "doorkit/session.h"
#include "pc/core/clock.h"
#include "pc/core/scheduler.h"
#include "pc/runtime/dos_file_calls.h"
#include "pc/runtime/exit.h"
#include "tests/support/door/door_fixture.h"
#include "tests/support/wall/wall_fixture.h"

namespace {

const std::string kDefault(kDefaultWallLine);

std::vector<std::string> Defaults(int count) { return std::vector<std::string>(count, kDefault); }

class Wall : public ::testing::Test {
 protected:
  WallFolder folder;
  void Boot(const std::string& keys) { BootWallMachine(folder, keys); }
};

TEST_F(Wall, FirstVisitMakesTheDefaultWallAndAddsToIt) {
  Boot("Hello{Enter}");
  LoadWall();
  EXPECT_EQ(folder.ReadWall(), WallBytes(Defaults(10)));
  for (const WallLine& line : WallLines) EXPECT_EQ(line.view(), kDefault);
  ShowWall();
  AddWallLine();
  std::vector<std::string> expected = Defaults(9);
  expected.push_back("Hello");
  EXPECT_EQ(folder.ReadWall(), WallBytes(expected));
}

TEST_F(Wall, ShortFileLeavesTheMissingLinesEmpty) {
  folder.WriteWall("one\r\ntwo\r\nthree\r\n");
  Boot("new{Enter}");
  LoadWall();
  ShowWall();
  EXPECT_EQ(ScreenRow(3).substr(0, 4), "one ");
  EXPECT_EQ(ScreenRow(5).substr(0, 6), "three ");
  for (int row = 6; row <= 12; ++row) EXPECT_EQ(ScreenRow(row), std::string(80, ' ')) << row;
  AddWallLine();
  EXPECT_EQ(folder.ReadWall(), WallBytes({"two", "three", "", "", "", "", "", "", "", "new"}));
}

TEST_F(Wall, LongLineIsCutTo75OnScreenAndOnDisk) {
  std::string longLine;
  for (int i = 0; i < 80; ++i) longLine += static_cast<char>('A' + i % 26);
  std::vector<std::string> lines = Defaults(10);
  lines[1] = longLine;
  folder.WriteWall(WallBytes(lines));
  Boot("{Enter}");
  LoadWall();
  EXPECT_EQ(WallLines[1].view(), longLine.substr(0, 75));
  ShowWall();
  EXPECT_EQ(ScreenRow(4).substr(0, 76), longLine.substr(0, 75) + " ");
  AddWallLine();
  std::vector<std::string> expected(lines.begin() + 1, lines.end());
  expected[0] = longLine.substr(0, 75);
  expected.push_back("");
  EXPECT_EQ(folder.ReadWall(), WallBytes(expected));
}

TEST_F(Wall, EmptyEntryStillPushesTheOldestOff) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 10; ++i) lines.push_back("line " + std::to_string(i));
  folder.WriteWall(WallBytes(lines));
  Boot("{Esc}");
  LoadWall();
  AddWallLine();
  std::vector<std::string> expected(lines.begin() + 1, lines.end());
  expected.push_back("");
  EXPECT_EQ(folder.ReadWall(), WallBytes(expected));
}

TEST_F(Wall, ListingColours) {
  std::vector<std::string> lines = Defaults(10);
  lines[1] = "@X0CHello";
  lines[2] = "|14Hi";
  folder.WriteWall(WallBytes(lines));
  Boot("{Enter}");
  LoadWall();
  ShowWall();
  EXPECT_EQ(ScreenRow(1).substr(0, 46), "gLYPHrACK v1.o by tWIGmOTH of bRAMBLEs [bRL]! ");
  EXPECT_EQ(ScreenAttr(1, 1), 0x06);  // brown header
  EXPECT_EQ(ScreenRow(2), std::string(76, '=') + "    ");
  EXPECT_EQ(ScreenAttr(1, 2), 0x07);  // light grey frame
  EXPECT_EQ(ScreenAttr(1, 3), 0x02);  // a line without codes is green
  EXPECT_EQ(ScreenRow(4).substr(0, 6), "Hello ");
  EXPECT_EQ(ScreenAttr(1, 4), 0x0C);  // the caller's light red
  EXPECT_EQ(ScreenRow(5).substr(0, 3), "Hi ");
  EXPECT_EQ(ScreenAttr(1, 5), 0x0E);  // the caller's yellow
  EXPECT_EQ(ScreenRow(13), std::string(76, '=') + "    ");
  EXPECT_EQ(ScreenAttr(1, 13), 0x07);
}

TEST_F(Wall, PromptIsABlueMarkAndTheLineIsTypedInGreen) {
  Boot("hey{Enter}");
  LoadWall();
  ShowWall();
  AddWallLine();
  EXPECT_EQ(ScreenRow(14).substr(0, 6), "> hey ");
  EXPECT_EQ(ScreenAttr(1, 14), 0x01);
  EXPECT_EQ(ScreenAttr(3, 14), 0x02);
}

TEST_F(Wall, EachLineGoesOutWithFourBlanks) {
  folder.WriteWall(WallBytes({"one", "two"}));
  Boot("{Enter}");
  UseScriptedLine();
  LoadWall();
  ShowWall();
  EXPECT_NE(scriptedLine.sent.find("one    \r\n"), std::string::npos);
  EXPECT_NE(scriptedLine.sent.find("two    \r\n"), std::string::npos);
}

TEST_F(Wall, AWallHeldByAnotherProgramIsNeverEmptied) {
  const std::string old = WallBytes({"keep", "me"});
  folder.WriteWall(old);
  Boot("{Enter}");
  uint16_t handle = pc::kNoHandle;
  ASSERT_EQ(pc::DosOpenFile("GLYPHRAC.DAT", 0x12, &handle), 0);  // deny all
  EXPECT_EQ(ExitLevelOf(LoadWall), 99);
  EXPECT_NE(ScreenRow(1).find("Fatal disk I/O error!"), std::string::npos);
  pc::DosCloseFile(handle);
  EXPECT_EQ(folder.ReadWall(), old);
}

TEST_F(Wall, WallThatCannotBeMadeEndsWithLevel99) {
  // A folder where the new wall cannot be written beside.
  std::filesystem::create_directory(folder.File("GLYPHRAC.$$$"));
  Boot("{Enter}");
  EXPECT_EQ(ExitLevelOf(LoadWall), 99);
  EXPECT_NE(ScreenRow(1).find("Fatal disk I/O error!"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.File("GLYPHRAC.DAT")));
}

// Another node holds the lock while it replaces the wall.
uint16_t otherNodeLock = pc::kNoHandle;
void HoldLockAsAnotherNode() {
  ASSERT_EQ(pc::DosOpenFile("GLYPHRAC.LCK", 0x12, &otherNodeLock), 0);
}

TEST_F(Wall, AddWaitsForAnotherNodesLock) {
  Boot("mine{Enter}");
  LoadWall();
  HoldLockAsAnotherNode();
  pc::ScheduleAfter(2 * pc::kNsPerSecond, [] { pc::DosCloseFile(otherNodeLock); });
  AddWallLine();
  EXPECT_GE(pc::MachineNowNs(), 2 * pc::kNsPerSecond);
  std::vector<std::string> expected = Defaults(9);
  expected.push_back("mine");
  EXPECT_EQ(folder.ReadWall(), WallBytes(expected));
}

TEST_F(Wall, LockNeverFreedIsAnErrorAndTheWallStaysAsItWas) {
  Boot("mine{Enter}");
  LoadWall();
  const std::string before = folder.ReadWall();
  HoldLockAsAnotherNode();
  EXPECT_EQ(ExitLevelOf(AddWallLine), 5);
  EXPECT_TRUE(pc::RunTimeErrorPending());
  EXPECT_EQ(folder.ReadWall(), before);
  pc::DosCloseFile(otherNodeLock);
}

// A lock file or a wall that no waiting will open (a directory of that name)
// is reported at once: only another node holding it is waited for. A retry
// would cost at least its pause of 10 ms of machine time.
constexpr int64_t kLeastRetryPauseNs = 10'000'000;

TEST_F(Wall, LockFileThatCannotBeOpenedIsNotWaitedFor) {
  std::filesystem::create_directory(folder.File("GLYPHRAC.LCK"));
  Boot("mine{Enter}");
  // Start-up reads the wall without the lock, as when the lock stays taken.
  LoadWall();
  EXPECT_LT(pc::MachineNowNs(), kLeastRetryPauseNs);
  EXPECT_EQ(WallLines[0].view(), kDefault);
  const std::string before = folder.ReadWall();
  // The save cannot go ahead without it: the run-time error is the open's.
  int64_t saveStartNs = pc::MachineNowNs();
  EXPECT_EQ(ExitLevelOf(AddWallLine), 5);
  EXPECT_TRUE(pc::RunTimeErrorPending());
  EXPECT_LT(pc::MachineNowNs() - saveStartNs, kLeastRetryPauseNs);
  EXPECT_EQ(folder.ReadWall(), before);
}

TEST_F(Wall, WallThatCannotBeOpenedIsNotWaitedFor) {
  std::filesystem::create_directory(folder.File("GLYPHRAC.DAT"));
  Boot("{Enter}");
  EXPECT_EQ(ExitLevelOf(LoadWall), 99);
  EXPECT_NE(ScreenRow(1).find("Fatal disk I/O error!"), std::string::npos);
  EXPECT_LT(pc::MachineNowNs(), kLeastRetryPauseNs);
}

TEST_F(Wall, NewLineGoesOnTheWallAsItIsNowOnDisk) {
  Boot("mine{Enter}");
  LoadWall();
  // Another node added its lines while this caller was typing.
  std::vector<std::string> theirs;
  for (char c = 'A'; c <= 'J'; ++c) theirs.push_back(std::string(1, c));
  folder.WriteWall(WallBytes(theirs));
  AddWallLine();
  std::vector<std::string> expected(theirs.begin() + 1, theirs.end());
  expected.push_back("mine");
  EXPECT_EQ(folder.ReadWall(), WallBytes(expected));
  // What this caller saw stays as it was loaded.
  EXPECT_EQ(WallLines[0].view(), kDefault);
}

// A replacement takes the wall's place only once it is whole and on the
// disk: one left beside the wall was stopped before that, and goes.
TEST_F(Wall, ReplacementLeftBesideNoWallIsNeverPutInPlace) {
  struct Case {
    const char* what;
    std::string left;
  };
  const Case cases[] = {
      {"all ten lines", WallBytes(Defaults(9)) + "last\r\n"},
      {"nothing written yet", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(folder.File("GLYPHRAC.DAT"));
    std::ofstream(folder.File("GLYPHRAC.$$$"), std::ios::binary) << c.left;
    Boot("{Enter}");
    LoadWall();
    for (const WallLine& line : WallLines) EXPECT_EQ(line.view(), kDefault);
    EXPECT_EQ(folder.ReadWall(), WallBytes(Defaults(10)));
    EXPECT_FALSE(std::filesystem::exists(folder.File("GLYPHRAC.$$$")));
  }
}

TEST_F(Wall, HalfWrittenReplacementBesideAWallIsIgnored) {
  const std::string old = WallBytes({"old one", "old two"});
  folder.WriteWall(old);
  std::ofstream(folder.File("GLYPHRAC.$$$"), std::ios::binary) << "half";
  Boot("{Enter}");
  LoadWall();
  EXPECT_EQ(WallLines[0].view(), "old one");
  EXPECT_EQ(folder.ReadWall(), old);
  EXPECT_FALSE(std::filesystem::exists(folder.File("GLYPHRAC.$$$")));
}

}  // namespace
