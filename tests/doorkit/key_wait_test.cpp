// The key wait: remote cursor sequences, the inactivity warning and
// time-out, the time limit, and TimeLeft by the DOS clock.
#include "doorkit/input/key_wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "doorkit/input/key_input.h"
#include "doorkit/input/line_editor.h"
#include "doorkit/input/time_left.h"
#include "doorkit/session.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/bios_tick.h"
#include "pc/bios/keys.h"
#include "pc/core/clock.h"
#include "pc/core/idle.h"
#include "pc/core/interrupts.h"
#include "pc/core/scheduler.h"
#include "pc/util/calendar.h"
#include "tests/support/door/door_fixture.h"

namespace {

using ::testing::MatchesRegex;

class KeyWait : public ::testing::Test {
 protected:
  void SetUp() override {
    BootDoorMachine(LocalSeconds(12, 0, 0));
    UseScriptedLine();
    DoorSession.carrierCheck = true;
    DoorSession.ansiEnabled = true;
    DoorSession.timeLimitActive = false;
  }
  static void Arrive(std::string bytes) {
    for (char c : bytes) scriptedLine.incoming.push_back(static_cast<uint8_t>(c));
  }
};

TEST_F(KeyWait, RemoteCursorSequencesBecomeKeyCodes) {
  struct Case {
    std::string bytes;
    int key;
  } cases[] = {
      {"\x1b[A", kKeyUp},
      {"\x1b[B", kKeyDown},
      {"\x1b[C", kKeyRight},
      {"\x1b[D", kKeyLeft},
      {"\x1b[H", kKeyHome},
      {"\x1b[K", kKeyEnd},
      {"\x1b[d", kKeyLeft},
      {"\x1b[X", 'X'},
      {"\x1bQ", 'Q'},
      {"\x1b", kKeyEsc},
      {std::string("\0a", 2), 'a'},
  };
  for (const Case& c : cases) {
    scriptedLine.incoming.clear();
    Arrive(c.bytes);
    EXPECT_EQ(GetKey(), c.key) << c.bytes.substr(1);
    EXPECT_TRUE(DoorSession.lastKeyRemote);
    EXPECT_TRUE(scriptedLine.incoming.empty());
  }
}

// After a caller's Esc the rest of a cursor sequence gets 50 ms of machine
// time to arrive; what comes much later is keys of its own. A device event
// every millisecond keeps the polls before the wait from idling to a tick.
TEST_F(KeyWait, RestOfASequenceGetsFiftyMillisecondsToArrive) {
  pc::EventId beat = 0;
  std::function<void()> everyMs = [&] { beat = pc::ScheduleAfter(1'000'000, everyMs); };
  everyMs();
  struct Case {
    int64_t restAfterNs;
    std::vector<int> keys;
  } cases[] = {
      {1'000'000, {kKeyUp}},
      {30'000'000, {kKeyUp}},
      {120'000'000, {kKeyEsc, '[', 'A'}},
  };
  for (const Case& c : cases) {
    scriptedLine.incoming.clear();
    Arrive("\x1b");
    int64_t start = pc::MachineNowNs();
    pc::ScheduleAfter(c.restAfterNs, [] { Arrive("[A"); });
    EXPECT_EQ(GetKey(), c.keys[0]) << c.restAfterNs;
    if (c.keys[0] == kKeyEsc) {
      EXPECT_GE(pc::MachineNowNs() - start, 50'000'000);
      EXPECT_LT(pc::MachineNowNs() - start, 60'000'000);
    }
    for (size_t i = 1; i < c.keys.size(); ++i) EXPECT_EQ(GetKey(), c.keys[i]) << c.restAfterNs;
  }
  pc::CancelEvent(beat);
}

TEST_F(KeyWait, LocalExtendedKeysAreMappedAndTypeAheadDropped) {
  pc::QueueKeyStroke(pc::StrokeForKey(pc::PcKey::kLeft, 0));
  EXPECT_EQ(GetKey(), kKeyLeft);
  EXPECT_FALSE(DoorSession.lastKeyRemote);
  EXPECT_EQ(pc::BdaWord(pc::kBdaKeyHead), pc::BdaWord(pc::kBdaKeyTail));
}

TEST(ExtendedScanCodes, MapIntoTheHighCodes) {
  struct Case {
    int scan, code;
  } cases[] = {
      {0x0F, 0x8F}, {0x10, 0x90}, {0x19, 0x99}, {0x1E, 0x9E}, {0x26, 0xA6}, {0x2C, 0xAC},
      {0x32, 0xB2}, {0x3B, 0xBB}, {0x44, 0xC4}, {0x47, 0xC7}, {0x49, 0xC9}, {0x4B, 0xCB},
      {0x4D, 0xCD}, {0x4F, 0xCF}, {0x53, 0xD3}, {0x7F, 0xFF}, {0x80, 0x86}, {0x8C, 0x92},
      {0x03, 0x03}, {0x0E, 0x0E}, {0x1A, 0x1A}, {0x27, 0x27}, {0x33, 0x33}, {0x45, 0x45},
      {0x4A, 0x4A}, {0x4C, 0x4C}, {0x4E, 0x4E}, {0x8D, 0x8D}, {0xFF, 0xFF},
  };
  for (const Case& c : cases) EXPECT_EQ(MapExtendedScanCode(c.scan), c.code) << c.scan;
}

TEST_F(KeyWait, RemoteCursorKeysEditTheLine) {
  Arrive("abc\x1b[D\x1b[DX\r");
  PString text;
  InputLine(text, 5, false, false, ' ');
  EXPECT_EQ(text.view(), "aXc");
  std::string left = "\x1b[1D";
  EXPECT_EQ(scriptedLine.sent, "     " + left + left + left + left + left + "abc" + left + left +
                                   "X" + "c" + "  " + "\r\n");
}

TEST_F(KeyWait, CallersDeleteIsBackspaceButTheSysopsIsACharacter) {
  Arrive(
      "abc\x7f\x7f"
      "d\r");
  PString text;
  InputLine(text, 5, false, false, ' ');
  EXPECT_EQ(text.view(), "ad");
  pc::QueueKeyStroke(pc::KeyStroke{0x7F, 0x0E, 0x04, false});  // Ctrl-Backspace on the PC
  EXPECT_EQ(GetKey(), 0x7F);
}

TEST_F(KeyWait, InactivityWarnsOnceThenEndsTheVisit) {
  int level = ExitLevelOf([] { WaitKey(); });
  EXPECT_EQ(level, 0);
  const std::string warning = "\x1b[1A\a\aWarning: Inactivity timeout in 60 sec.\x1b[1B\x1b[38D";
  ASSERT_EQ(scriptedLine.sent.rfind(warning), 0u);
  EXPECT_THAT(scriptedLine.sent.substr(warning.size()),
              MatchesRegex("\r\n\x1b\\[0;37mMORBiN: Inactivity occured at 12:0[23]:[0-5][0-9] on "
                           "Saturday December 21, 1996\\."));
  // Three minutes of machine time have passed, not much more.
  EXPECT_GE(pc::MachineNowNs(), 179 * pc::kNsPerSecond);
  EXPECT_LT(pc::MachineNowNs(), 182 * pc::kNsPerSecond);
}

TEST_F(KeyWait, KeyAfterTheWarningIsReturned) {
  pc::ScheduleAt(150 * pc::kNsPerSecond, [] { scriptedLine.incoming.push_back('k'); });
  EXPECT_EQ(WaitKey(), 'k');
  EXPECT_EQ(scriptedLine.sent, "\x1b[1A\a\aWarning: Inactivity timeout in 60 sec.\x1b[1B\x1b[38D");
  // The next wait is a new period: nothing is written before its key.
  scriptedLine.sent.clear();
  Arrive("z");
  EXPECT_EQ(WaitKey(), 'z');
  EXPECT_EQ(scriptedLine.sent, "");
}

TEST_F(KeyWait, TwoMinutesLeftWarnsOnce) {
  DoorSession.timeLimitActive = true;
  NoteStartTime();
  DoorSession.timeLimit = 2;
  Arrive("a");
  EXPECT_EQ(WaitKey(), 'a');
  EXPECT_EQ(scriptedLine.sent,
            "\x1b[1A\a\aWarning: Less then 2 minutes remaining for this call.\x1b[1B\x1b[53D");
  scriptedLine.sent.clear();
  Arrive("b");
  EXPECT_EQ(WaitKey(), 'b');
  EXPECT_EQ(scriptedLine.sent, "");
}

TEST_F(KeyWait, NoTimeLeftEndsTheVisit) {
  for (int limit : {0, -3}) {
    SetUp();
    DoorSession.timeLimitActive = true;
    NoteStartTime();
    DoorSession.timeLimit = static_cast<int16_t>(limit);
    Arrive("a");
    EXPECT_EQ(ExitLevelOf([] { WaitKey(); }), 0) << limit;
    EXPECT_EQ(scriptedLine.sent,
              "\x1b[0;37m\x1b[40m\r\nYour time limit has expired, please call back tomorrow.")
        << limit;
  }
}

TEST_F(KeyWait, TimeLimitOffIsNeverEnforced) {
  DoorSession.timeLimit = 0;
  Arrive("a");
  EXPECT_EQ(WaitKey(), 'a');
  EXPECT_EQ(scriptedLine.sent, "");
}

TEST_F(KeyWait, LostCarrierEndsTheWait) {
  scriptedLine.carrier = false;
  EXPECT_EQ(ExitLevelOf([] { WaitKey(); }), 99);
  EXPECT_EQ(scriptedLine.sent, "");
}

// Minutes since the start by the DOS date and time: every crossing of
// midnight counts, and so does a call longer than a day (as under -T).
TEST(TimeLeft, ByTheDosClock) {
  constexpr int64_t kDay = 86400;
  const int64_t newYearsEve = pc::DaysFromCivil(1996, 12, 31) * kDay;
  const int64_t leapDay = pc::DaysFromCivil(1996, 2, 28) * kDay;
  struct Case {
    int64_t start;
    int limit;
    int64_t now;
    int left;
  } cases[] = {
      {LocalSeconds(23, 50, 0), 30, LocalSeconds(0, 10, 0, 22), 10},
      {LocalSeconds(10, 0, 0), 60, LocalSeconds(10, 30, 0), 30},
      {LocalSeconds(10, 0, 0), 60, LocalSeconds(10, 30, 59), 30},
      {LocalSeconds(22, 50, 0), 120, LocalSeconds(0, 10, 0, 22), 40},
      {LocalSeconds(22, 50, 0), 120, LocalSeconds(0, 50, 0, 22), 0},
      {LocalSeconds(14, 0, 0), 60, LocalSeconds(3, 0, 0, 22), -720},
      {LocalSeconds(22, 50, 0), 120, LocalSeconds(23, 0, 0, 22), -1330},  // over a day
      {newYearsEve + 23 * 3600 + 59 * 60, 5, newYearsEve + kDay + 60, 3},
      {leapDay + 23 * 3600 + 30 * 60, 3000, leapDay + 2 * kDay + 30 * 60, 1500},
      {LocalSeconds(0, 0, 0), 0, LocalSeconds(0, 2, 0), -2},
      {LocalSeconds(23, 59, 0), 999, LocalSeconds(23, 59, 0), 999},
      // Weeks past the limit stay the most negative count, never wrap.
      {LocalSeconds(12, 0, 0, 1), 0, LocalSeconds(12, 0, 0, 1) + 40 * kDay, -32768},
  };
  for (const Case& c : cases) {
    BootDoorMachine(c.start);
    NoteStartTime();
    DoorSession.timeLimit = c.limit;
    pc::AdvanceClockNs((c.now - c.start) * pc::kNsPerSecond);
    EXPECT_EQ(TimeLeft(), c.left) << c.start << " to " << c.now;
  }
}

}  // namespace

namespace {

TEST_F(KeyWait, LineErrorDropsTheRestOfWhatWasReceived) {
  Arrive("abc");
  scriptedLine.receiveStatus = Reported(kCommParityError);
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_TRUE(scriptedLine.incoming.empty());
  EXPECT_EQ(scriptedLine.receiveFlushes, 1);
}

// A NUL from the caller is ignored like no key, but it was a byte: the round
// that read it has work to do and gives no time slice away, so a flood of
// them holds up neither the caller's next key nor the node.
TEST_F(KeyWait, IgnoredNulsCostNoTimeSlice) {
  int releases = 0;
  const pc::FarPtr bios = pc::GetVector(0x15);
  pc::SetVector(0x15, pc::AllocateNativeStub([&releases, bios](pc::Regs& r) {
                  if (r.ax == 0x1000) ++releases;
                  pc::CallFar(bios, r);
                }));
  Arrive(std::string(200, '\0') + "x");
  const int64_t start = pc::MachineNowNs();
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(releases, 0);
  EXPECT_EQ(pc::MachineNowNs(), start) << "the NULs cost machine time";
  // A round without a byte still gives the slice away.
  pc::ScheduleAfter(100'000'000, [] { Arrive("y"); });
  EXPECT_EQ(GetKey(), 'y');
  EXPECT_GT(releases, 0);
}

TEST_F(KeyWait, LocalKeysComeFirst) {
  Arrive("r");
  pc::QueueKeyStroke(pc::StrokeForChar('l', 0));
  EXPECT_EQ(WaitKey(), 'l');
  EXPECT_FALSE(DoorSession.lastKeyRemote);
  EXPECT_EQ(WaitKey(), 'r');
  EXPECT_TRUE(DoorSession.lastKeyRemote);
}

}  // namespace

namespace {

// The machine's host, watching: when each of the machine's waits began and
// how much the door had sent by then; at its nth look it brings a key from
// the caller, as a socket that became readable would.
struct WatchingHost : pc::HostBridge {
  std::vector<int64_t> lookedAt;
  std::vector<size_t> sentBy;
  size_t keyAtLook = 0;  // 1-based; 0: no key
  int64_t keyCameAt = -1;
  void WaitForEvents(int64_t) override {
    lookedAt.push_back(pc::MachineNowNs());
    sentBy.push_back(scriptedLine.sent.size());
    if (lookedAt.size() != keyAtLook) return;
    scriptedLine.incoming.push_back('k');
    keyCameAt = pc::MachineNowNs();
    pc::NoteArrival();
  }
  // When the door had first sent something (-1: never).
  int64_t FirstSentAt() const {
    for (size_t i = 0; i < sentBy.size(); ++i) {
      if (sentBy[i] > 0) return lookedAt[i];
    }
    return -1;
  }
};

class TicklessWait : public KeyWait {
 protected:
  void SetUp() override {
    KeyWait::SetUp();
    DoorSession.timeLimitActive = true;
    NoteStartTime();
    DoorSession.timeLimit = 30;
    host = WatchingHost{};
    pc::SetHostBridge(&host);
  }
  void TearDown() override { pc::SetHostBridge(nullptr); }
  WatchingHost host;
};

constexpr int64_t kHalfSecondNs = pc::kNsPerSecond / 2;

// Nobody types: the wait sleeps from one of its times to the next (the
// time limit's minutes, the warning, the time-out) instead of waking on
// every tick, and each comes on the tick a wait that woke on every tick
// would have seen it: 120 s are the first elapsed count of 2176 ticks, 180 s
// of 3269 ((t + 9) * 92 / 1675 rounds to the nearest second, so each falls
// due half a second early).
TEST_F(TicklessWait, SleepsFromOneWatchToTheNext) {
  const int64_t start = pc::MachineNowNs();
  const int64_t warningAt = pc::TickEdgeAfterNs(2176);
  const int64_t timeOutAt = pc::TickEdgeAfterNs(3269);
  EXPECT_EQ(ExitLevelOf([] { WaitKey(); }), 0);
  EXPECT_EQ(host.FirstSentAt(), warningAt);
  EXPECT_EQ(pc::MachineNowNs(), timeOutAt);
  EXPECT_GT(timeOutAt - start, 179 * pc::kNsPerSecond);
  EXPECT_EQ(scriptedLine.sent.rfind("\x1b[1A\a\aWarning: Inactivity timeout in 60 sec.", 0), 0u);
  // At most two waits a second; a wait on every tick would be 18.2.
  EXPECT_LE(host.lookedAt.size(), 2u * 180);
}

// The two minutes' warning comes with the clock's minute (the machine starts
// at 12:00:00 with three minutes left), within half a second.
TEST_F(TicklessWait, TimeLimitWarningComesOnItsMinute) {
  DoorSession.timeLimit = 3;
  scriptedLine.incoming.clear();
  pc::ScheduleAt(100 * pc::kNsPerSecond, [] { scriptedLine.incoming.push_back('a'); });
  EXPECT_EQ(WaitKey(), 'a');
  EXPECT_EQ(scriptedLine.sent,
            "\x1b[1A\a\aWarning: Less then 2 minutes remaining for this call.\x1b[1B\x1b[53D");
  int64_t warnedAt = host.FirstSentAt();
  EXPECT_GE(warnedAt, 60 * pc::kNsPerSecond);
  EXPECT_LT(warnedAt, 60 * pc::kNsPerSecond + kHalfSecondNs);
}

// A key the host brings in the middle of a long wait (whichever of the
// wait's looks before the warning finds it: the first round's two, the
// minute's) is served at the machine time it came: no wait sleeps past it,
// not even the second release of the round.
TEST_F(TicklessWait, KeyDuringALongWaitIsServedAtOnce) {
  for (size_t look : {1u, 2u, 3u}) {
    SetUp();
    host.keyAtLook = look;
    EXPECT_EQ(WaitKey(), 'k') << look;
    EXPECT_LT(host.keyCameAt, 100 * pc::kNsPerSecond) << look;
    EXPECT_EQ(pc::MachineNowNs(), host.keyCameAt) << look;
    EXPECT_EQ(scriptedLine.sent, "") << look;
    TearDown();
  }
}

}  // namespace
