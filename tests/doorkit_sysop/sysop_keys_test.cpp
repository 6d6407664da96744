// The sysop's hotkeys through the key wait, typed on the local keyboard: the
// Shift keys on the caller's record, the bar's pages, the flags with their
// marks and sounds, and keys that are the door's.
#include "doorkit/sysop/sysop_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/input/key_wait.h"
#include "doorkit/session.h"
#include "pc/bios/speaker.h"
#include "pc/crt/console.h"
#include "tests/doorkit_sysop/sysop_fixture.h"
#include "tests/support/door/door_fixture.h"

namespace {

constexpr uint16_t kLevel = 1143;
constexpr uint16_t kVip = 1193;
constexpr uint16_t kKill = 1184;

uint16_t Level() {
  return DoorSession.dropRecord[kLevel] | DoorSession.dropRecord[kLevel + 1] << 8;
}

// The tones sounded since event `from`.
std::vector<pc::ToneEvent> TonesSince(size_t from) {
  const std::vector<pc::ToneEvent>& log = pc::ToneLog();
  return std::vector<pc::ToneEvent>(log.begin() + static_cast<long>(std::min(from, log.size())),
                                    log.end());
}

// The key click: 200 Hz for 5 ms, then silence.
void ExpectClick(const std::vector<pc::ToneEvent>& tones) {
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_TRUE(tones[0].on);
  EXPECT_EQ(tones[0].hz, 200u);
  EXPECT_FALSE(tones[1].on);
  EXPECT_EQ(tones[1].atNs - tones[0].atNs, 5'000'000);
}

TEST(SysopKeys, ShiftStepsKeepLevelAndTimeInTheirRanges) {
  struct Case {
    std::string key;
    int level, limit;
    int wantLevel, wantLimit;
  } cases[] = {
      {"{Shift-PgUp}", 253, 60, 255, 60},
      {"{Shift-PgUp}", 100, 60, 105, 60},
      {"{Shift-PgDn}", 3, 60, 0, 60},
      {"{Shift-PgDn}", 200, 60, 195, 60},
      {"{Shift-Right}", 100, 997, 100, 999},
      {"{Shift-Left}", 100, 3, 100, 0},
      {"{Shift-Up}", 100, 998, 100, 999},
      {"{Shift-Up}", 100, 999, 100, 999},
      {"{Shift-Down}", 100, 0, 100, 0},
      {"{Shift-Down}", 100, 60, 100, 59},
      // More than the keys would give is left alone by a step towards it,
      // never cut down by a key that adds.
      {"{Shift-PgUp}", 300, 60, 300, 60},
      {"{Shift-PgDn}", 300, 60, 295, 60},
      {"{Shift-Up}", 100, 1200, 100, 1200},
      {"{Shift-Down}", 100, 1200, 100, 1199},
      {"{Shift-Down}", 100, -4, 100, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " at level " + std::to_string(c.level) + ", limit " +
                 std::to_string(c.limit));
    SysopMachine machine(c.key + "x");
    DoorSession.dropRecord[kLevel] = static_cast<uint8_t>(c.level);
    DoorSession.dropRecord[kLevel + 1] = static_cast<uint8_t>(c.level >> 8);
    DoorSession.timeLimit = static_cast<int16_t>(c.limit);
    size_t tones = pc::ToneLog().size();
    EXPECT_EQ(GetKey(), 'x');
    EXPECT_EQ(Level(), c.wantLevel);
    EXPECT_EQ(DoorSession.timeLimit, c.wantLimit);
    ExpectClick(TonesSince(tones));
  }
}

TEST(SysopKeys, PageTwoShowsTheNewLevelAndTimeInPlace) {
  SysopMachine machine("{F2}{Shift-Up}{Shift-Right}{Shift-PgUp}x");
  DoorSession.timeLimit = 60;
  DoorSession.dropRecord[kLevel] = 100;
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(DoorSession.statusBarPage, 2);
  EXPECT_EQ(Row(1).substr(0, 11), " LvL [105] ");
  EXPECT_EQ(Row(2).substr(0, 11), " Min [ 66] ");
  for (int column = 7; column <= 9; ++column) {
    EXPECT_EQ(Attr(column, 1), 0x74);
    EXPECT_EQ(Attr(column, 2), 0x74);
  }
  EXPECT_EQ(Attr(10, 2), 0x70);
}

TEST(SysopKeys, OtherPagesAreNotWrittenOver) {
  SysopMachine machine("{F6}{Shift-Up}{Shift-PgUp}x");
  DoorSession.timeLimit = 60;
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(Row(1).substr(0, 12), " Shift: [\x18] ");
  EXPECT_EQ(DoorSession.timeLimit, 61);
}

TEST(SysopKeys, FunctionKeysChooseThePage) {
  for (int n = 1; n <= 9; ++n) {
    SysopMachine machine("{F" + std::to_string(n) + "}x");
    EXPECT_EQ(GetKey(), 'x') << n;
    EXPECT_EQ(DoorSession.statusBarPage, n);
    EXPECT_TRUE(DoorSession.statusBarShown);
  }
  SysopMachine machine("{F4}{F10}x");
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_FALSE(DoorSession.statusBarShown);
  EXPECT_EQ(DoorSession.statusBarPage, 4);
}

TEST(SysopKeys, KeysWithoutShiftAndUnboundKeysReachTheDoor) {
  struct Case {
    std::string key;
    int code;
  } cases[] = {
      {"{Ins}", 0xD2},     {"{Del}", 0xD3},   {"{Home}", 0xC7},  {"{End}", 0xCF},
      {"{PgUp}", 0xC9},    {"{PgDn}", 0xD1},  {"{Up}", 0xC8},    {"{Down}", 0xD0},
      {"{Left}", 0xCB},    {"{Right}", 0xCD}, {"{Alt-Z}", 0xAC}, {"{Shift-F1}", 0xD4},
      {"{Ctrl-Up}", 0x8D}, {"{Alt-X}", 0xAD}, {"c", 'c'},        {"{Esc}", 27},
  };
  for (const Case& c : cases) {
    SysopMachine machine(c.key);
    DoorSession.timeLimit = 60;
    DoorSession.dropRecord[kLevel] = 100;
    EXPECT_EQ(GetKey(), c.code) << c.key;
    EXPECT_EQ(DoorSession.timeLimit, 60) << c.key;
    EXPECT_EQ(Level(), 100) << c.key;
    EXPECT_EQ(DoorSession.dropRecord[kVip], 0) << c.key;
    EXPECT_EQ(DoorSession.dropRecord[kKill], 0) << c.key;
    EXPECT_FALSE(DoorSession.statusBarShown) << c.key;
    EXPECT_EQ(pc::ScreenRows(), 25) << c.key;
  }
}

TEST(SysopKeys, VipFlagTogglesWithItsMarkAndAClick) {
  SysopMachine machine("{F1}{Shift-Ins}x{Shift-Ins}y");
  size_t tones = pc::ToneLog().size();
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(DoorSession.dropRecord[kVip], 1);
  EXPECT_EQ(Row(1)[77], '\x04');
  EXPECT_EQ(Attr(78, 1), 0xFA);
  ExpectClick(TonesSince(tones));
  EXPECT_EQ(GetKey(), 'y');
  EXPECT_EQ(DoorSession.dropRecord[kVip], 0);
  EXPECT_EQ(Row(1)[77], ' ');
  EXPECT_EQ(Attr(78, 1), 0x70);
}

// A sweep: the speaker on all the way, each tone a step from the last in
// one direction, from one end of 2000-4000 Hz to the other in about 2 s.
void ExpectSweep(const std::vector<pc::ToneEvent>& tones, uint32_t fromHz, uint32_t toHz) {
  ASSERT_GE(tones.size(), 100u);
  EXPECT_NEAR(tones.front().hz, fromHz, 10);  // the timer divides whole counts
  EXPECT_FALSE(tones.back().on);
  EXPECT_NEAR(tones[tones.size() - 2].hz, toHz, 15);
  for (size_t i = 1; i + 1 < tones.size(); ++i) {
    ASSERT_TRUE(tones[i].on) << i;
    if (fromHz < toHz) {
      EXPECT_GT(tones[i].hz, tones[i - 1].hz) << i;
    } else {
      EXPECT_LT(tones[i].hz, tones[i - 1].hz) << i;
    }
  }
  int64_t lengthNs = tones.back().atNs - tones.front().atNs;
  EXPECT_GE(lengthNs, 2'000'000'000);
  EXPECT_LE(lengthNs, 2'010'000'000);
}

TEST(SysopKeys, KillFlagSweepsDownWhenSetAndUpWhenCleared) {
  SysopMachine machine("{F2}{Shift-Del}x{Shift-Del}y");
  size_t tones = pc::ToneLog().size();
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(DoorSession.dropRecord[kKill], 1);
  EXPECT_EQ(Row(2)[61], '\x04');
  EXPECT_EQ(Attr(62, 2), 0xFC);
  ExpectSweep(TonesSince(tones), 4000, 2000);
  tones = pc::ToneLog().size();
  EXPECT_EQ(GetKey(), 'y');
  EXPECT_EQ(DoorSession.dropRecord[kKill], 0);
  EXPECT_EQ(Row(2)[61], ' ');
  ExpectSweep(TonesSince(tones), 2000, 4000);
}

TEST(SysopKeys, ShiftHomeRingsTheCaller) {
  SysopMachine machine("{Shift-Home}x");
  UseScriptedLine();
  size_t tones = pc::ToneLog().size();
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(scriptedLine.sent, "\a");
  std::vector<pc::ToneEvent> sounded = TonesSince(tones);
  ASSERT_FALSE(sounded.empty());
  EXPECT_EQ(sounded.front().hz, 400u);  // the local bell
}

TEST(SysopKeys, ShiftEndSwitchesToTallLinesAndBack) {
  SysopMachine machine("{F9}{Shift-End}x{Shift-End}y");
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(pc::ScreenRows(), 50);
  EXPECT_EQ(pc::GetConsoleWindow().top, 3);
  EXPECT_EQ(GetKey(), 'y');
  EXPECT_EQ(pc::ScreenRows(), 25);
}

}  // namespace
