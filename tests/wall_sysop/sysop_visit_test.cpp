// The sysop's side of the real executable: a node with the BBS's drop file
// and configuration, the sysop's keys from a key script headless and from
// real terminal escape sequences under tmux, and the drop file written back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"
#include "tests/support/wall/process_fixture.h"
#include "tests/support/wall/wall_fixture.h"

namespace {

constexpr size_t kDropSize = 1704;
constexpr size_t kConfigSize = 15211;
constexpr size_t kUser = 0;
constexpr size_t kLevel = 1143;
constexpr size_t kScreenLength = 1157;
constexpr size_t kKill = 1184;
constexpr size_t kVip = 1193;
constexpr size_t kTimeLeft = 1317;
constexpr size_t kAnsi = 1319;
constexpr size_t kLocal = 1383;
constexpr size_t kBoardName = 501;
const std::string kDiamond = "\u2666";  // the code page 437 glyph 04h

void PutString(std::string& record, size_t offset, const std::string& text) {
  record[offset] = static_cast<char>(text.size());
  record.replace(offset + 1, text.size(), text);
}
void PutWord(std::string& record, size_t offset, int value) {
  record[offset] = static_cast<char>(value & 0xFF);
  record[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}
int Word(const std::string& record, size_t offset) {
  return static_cast<uint8_t>(record[offset]) | static_cast<uint8_t>(record[offset + 1]) << 8;
}

using testsupport::ReadFile;

// A local visit by Kim Caller at level 100 with 30 minutes, as the BBS
// leaves it for node 0 in the door's current directory.
struct Node {
  WallFolder folder;
  Node() {
    std::string drop(kDropSize, '\0');
    PutString(drop, kUser, "Kim Caller");
    PutWord(drop, kLevel, 100);
    PutWord(drop, kScreenLength, 24);
    PutWord(drop, kTimeLeft, 30);
    drop[kAnsi] = 1;
    drop[kLocal] = 1;
    std::ofstream(folder.File("PCEDOOR.DA0"), std::ios::binary) << drop;
    std::string config(kConfigSize, '\0');
    PutString(config, kBoardName, "The Test Board");
    std::ofstream(folder.File("EXPRESS.CF0"), std::ios::binary) << config;
    std::ofstream(folder.File("LOCKOUT.ASC"), std::ios::binary) << "Locked out by the sysop\r\n";
    std::ofstream(folder.File("NOTE.TXT"), std::ios::binary) << "A note from the sysop\r\n";
  }
  std::string Drop() const { return ReadFile(folder.File("PCEDOOR.DA0")); }
};

std::string Screen(const std::string& dump) {
  std::string screen;
  for (const std::string& row : DumpRows(dump)) screen += row + "\n";
  return screen;
}

// The clock moves only while the door waits, so the minutes left are the
// same however long the host takes.
TEST(SysopVisit, HeadlessKeysChangeTheRecordAndLockTheCallerOut) {
  Node node;
  std::string dump = node.folder.File("screen").string();
  testsupport::Child door = StartDoor(
      node.folder.path, {"VPC_SCREEN=dump:" + dump, "VPC_CLOCK=1996-12-21T12:00:00,manual",
                         "VPC_KEYS={F2}{Shift-Up}{Shift-Right}{Shift-PgUp}{Shift-Del}"
                         "{F1}{Shift-Ins}{Alt-L}"});
  ASSERT_EQ(WaitForDoor(door), 0);
  std::string drop = node.Drop();
  ASSERT_EQ(drop.size(), kDropSize);
  EXPECT_EQ(Word(drop, kLevel), 0);  // Alt-L took the level to 0
  EXPECT_EQ(drop[kVip], 1);
  EXPECT_EQ(drop[kKill], 1);
  EXPECT_EQ(Word(drop, kTimeLeft), 36);  // 30 and 1 and 5 more minutes

  std::vector<std::string> rows = DumpRows(dump);
  std::vector<std::string> attrs = DumpRows(dump + ".attr");
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0].rfind(" User [Kim Caller ", 0), 0u) << rows[0];
  EXPECT_NE(rows[0].find("Vip [" + kDiamond + "]"), std::string::npos) << rows[0];
  EXPECT_EQ(attrs[0].substr(77 * 2, 2), "FA");  // the blinking light green diamond
  EXPECT_EQ(attrs[0].substr(7 * 2, 2), "74");   // the name highlighted
  EXPECT_NE(Screen(dump).find("Locked out by the sysop"), std::string::npos) << Screen(dump);
}

TEST(SysopVisit, HeadlessAltQThrowsTheCallerOutWithLevelOne) {
  Node node;
  std::string dump = node.folder.File("screen").string();
  testsupport::Child door =
      StartDoor(node.folder.path,
                {"VPC_SCREEN=dump:" + dump, "VPC_CLOCK=1996-12-21T12:00:00", "VPC_KEYS={Alt-Q}"});
  ASSERT_EQ(WaitForDoor(door), 1);
  std::vector<std::string> rows = DumpRows(dump);
  ASSERT_GE(rows.size(), 7u);
  // The bar (page 9) stays; the cleared window below shows the farewell.
  EXPECT_NE(rows[0].find("gLYPHrACK v1.o fOR pC-eXPRESS"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[3].rfind("The Sysop is throwing you out of the door! ", 0), 0u) << rows[3];
  EXPECT_EQ(rows[4].rfind("Standby as control returns to The Test Board ", 0), 0u) << rows[4];
  EXPECT_EQ(rows[5].rfind("5 4 3 2 1 Poff! ", 0), 0u) << rows[5];
  EXPECT_EQ(Word(node.Drop(), kLevel), 100);
}

// The sysop types in real time, so the door's clock runs at the real pace;
// it starts on a full minute, so that the minutes left change only after
// the door has run a minute, whenever the test runs.
constexpr const char* kClockAtFullMinute = "VPC_CLOCK=1996-12-21T12:00:00";

// The door on a terminal under tmux, started in the node's folder; its
// exit status goes to a file there.
class TmuxDoor {
 public:
  explicit TmuxDoor(const Node& node)
      : status_(node.folder.File("status")),
        tmux_("cd " + node.folder.path.string() + " && env -i TERM=xterm VPC_SOUND=none " +
                  kClockAtFullMinute + " " + std::string(GLYPH_BUILD_DIR) +
                  "/wall/glyphrack; echo $? > " + status_.string() + "; sleep 30",
              80, 25) {}
  bool started() const { return tmux_.started(); }
  // A key by its tmux name (F1, S-Up, M-c). Keys go a little apart, as a
  // person types: the door drops keys typed ahead of the one it is
  // handling, as on a PC.
  void Send(const std::string& key) const {
    tmux_.SendKey(key);
    std::this_thread::sleep_for(kKeyGap);
  }
  // Literal text, a key at a time as Send goes.
  void Type(const std::string& text) const { tmux_.Type(text, kKeyGap); }
  bool Shows(const std::string& text) const { return tmux_.WaitForText(text); }
  bool TopShows(const std::string& text) const { return tmux_.WaitForTopRow(text); }
  std::string Screen() const { return tmux_.Screen(); }
  std::string TopRow() const { return tmux_.TopRow(); }
  int ExitStatus() const {
    if (!testsupport::WaitUntil([&] { return !ReadFile(status_).empty(); })) return -1;
    return std::stoi(ReadFile(status_));
  }

 private:
  static constexpr std::chrono::milliseconds kKeyGap{150};
  std::filesystem::path status_;
  testsupport::TmuxSession tmux_;
};

TEST(SysopVisit, TerminalKeysUnderTmuxReachTheSysopKeys) {
  if (!testsupport::HaveProgram("tmux")) GTEST_SKIP() << "tmux not installed";
  Node node;
  TmuxDoor tmux(node);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.Shows("bRAMBLEs [bRL]!")) << tmux.Screen();

  // Function keys and Shift with cursor keys, as the terminal sends them.
  tmux.Send("F2");
  ASSERT_TRUE(tmux.TopShows(" LvL [100]")) << tmux.Screen();
  tmux.Send("S-PPage");
  EXPECT_TRUE(tmux.TopShows(" LvL [105]")) << tmux.Screen();
  tmux.Send("S-Up");
  EXPECT_TRUE(tmux.Shows(" Min [ 31]")) << tmux.Screen();
  tmux.Send("F1");
  EXPECT_TRUE(tmux.TopShows(" User [Kim Caller")) << tmux.Screen();
  tmux.Send("S-IC");
  EXPECT_TRUE(tmux.TopShows("Vip [" + kDiamond + "]")) << tmux.Screen();

  // Alt with a letter: the file prompt on the bar, typed into and shown.
  tmux.Send("M-t");
  EXPECT_TRUE(tmux.TopShows("Enter path + filename to display or Esc to quit")) << tmux.Screen();
  tmux.Type("NOTE.TXT");
  EXPECT_TRUE(tmux.Shows(" [NOTE.TXT")) << tmux.Screen();
  tmux.Send("Enter");
  EXPECT_TRUE(tmux.Shows("A note from the sysop")) << tmux.Screen();
  EXPECT_TRUE(tmux.TopShows(" User [Kim Caller")) << tmux.Screen();

  // Without Shift, PgUp is the door's: the level stays 105 (checked in the
  // drop file at the end). F10 takes the bar away.
  tmux.Send("PPage");
  tmux.Send("F10");
  EXPECT_TRUE(testsupport::WaitUntil([&] {
    return tmux.TopRow().find("User") == std::string::npos;
  })) << tmux.Screen();

  // Chat: the sysop's typing shows until Esc ends it; the bar comes back
  // with F9, and Shift-End gives the tall screen with the bar still on top.
  tmux.Send("M-c");
  tmux.Type("hello caller");
  EXPECT_TRUE(tmux.Shows("hello caller")) << tmux.Screen();
  tmux.Send("Escape");
  tmux.Send("F9");
  EXPECT_TRUE(tmux.TopShows("gLYPHrACK v1.o fOR pC-eXPRESS")) << tmux.Screen();
  tmux.Send("S-End");
  EXPECT_TRUE(tmux.Shows("Screen 80x50 clipped")) << tmux.Screen();
  EXPECT_TRUE(tmux.TopShows("gLYPHrACK v1.o fOR pC-eXPRESS")) << tmux.Screen();
  tmux.Send("S-End");

  tmux.Send("M-q");
  EXPECT_TRUE(tmux.Shows("5 4 3 2 1 Poff!")) << tmux.Screen();
  EXPECT_EQ(tmux.ExitStatus(), 1) << tmux.Screen();
  std::string drop = node.Drop();
  EXPECT_EQ(Word(drop, kLevel), 105);
  EXPECT_EQ(drop[kVip], 1);
  EXPECT_EQ(Word(drop, kTimeLeft), 31);
}

}  // namespace
