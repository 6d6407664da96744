#include "base/timers.h"

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "pc/core/interrupts.h"
#include "pc/core/scheduler.h"

namespace {

using commtest::AdvanceOneTick;
using commtest::AdvanceToTick;

class TimersTest : public commtest::ManualMachineTest {};

TEST(TickConversions, RoundSecondsAndTruncateTicks) {
  struct Case {
    int32_t ticks, seconds;
  };
  for (Case c : {Case{9, 0}, Case{10, 1}, Case{27, 1}, Case{28, 2}, Case{1092, 60},
                 Case{65543, 3600}, Case{1573040, 86400}}) {
    EXPECT_EQ(TicksToSeconds(c.ticks), c.seconds) << c.ticks << " ticks";
  }
  for (Case c : {Case{18, 1}, Case{91, 5}, Case{182, 10}, Case{1092, 60}, Case{5461, 300},
                 Case{65543, 3600}, Case{1573043, 86400}}) {
    EXPECT_EQ(SecondsToTicks(c.seconds), c.ticks) << c.seconds << " s";
  }
}

TEST_F(TimersTest, ReadsTheBiosCountAsItAdvances) {
  AdvanceToTick(5000);
  EXPECT_EQ(ReadTickCount(), 5000);
  AdvanceOneTick();
  EXPECT_EQ(ReadTickCount(), 5001);
}

TEST_F(TimersTest, ArmingCapsAtOneDayButKeepsNegativeCounts) {
  AdvanceToTick(1000);
  TickTimer timer;
  SetTimerTicks(timer, 2000000);
  EXPECT_EQ(timer.startTick, 1000);
  EXPECT_EQ(timer.expiryTick, 1000 + TicksPerDay);
  SetTimerTicks(timer, -5);
  EXPECT_EQ(timer.expiryTick, 995);
  EXPECT_TRUE(TimerExpired(timer));
  SetTimerSeconds(timer, 10);
  EXPECT_EQ(timer.expiryTick, 1000 + 182);
}

TEST_F(TimersTest, ZeroTickTimerExpiresWhenTheCountNextAdvances) {
  AdvanceToTick(3000);
  TickTimer timer;
  SetTimerTicks(timer, 0);
  EXPECT_FALSE(TimerExpired(timer));
  AdvanceOneTick();
  EXPECT_TRUE(TimerExpired(timer));
}

TEST_F(TimersTest, TimerRunningPastMidnight) {
  AdvanceToTick(1573000);
  TickTimer timer;
  SetTimerTicks(timer, 100);
  EXPECT_EQ(timer.expiryTick, 1573100);
  AdvanceToTick(10);  // 10 + 1573040 = 1573050
  EXPECT_FALSE(TimerExpired(timer));
  AdvanceToTick(60);  // 1573100 is not past the expiry
  EXPECT_FALSE(TimerExpired(timer));
  AdvanceToTick(61);
  EXPECT_TRUE(TimerExpired(timer));
}

TEST_F(TimersTest, ElapsedTicksAcrossMidnight) {
  AdvanceToTick(1573000);
  TickTimer timer;
  SetTimerTicks(timer, 5);
  AdvanceToTick(20);
  EXPECT_EQ(ElapsedTicks(timer), 60);
}

TEST_F(TimersTest, ElapsedSecondsRoundsToTheNearestSecond) {
  AdvanceToTick(400);
  TickTimer timer;
  SetTimerSeconds(timer, 60);
  AdvanceToTick(409);
  EXPECT_EQ(ElapsedSeconds(timer), 0);
  AdvanceToTick(410);
  EXPECT_EQ(ElapsedSeconds(timer), 1);
}

// A timer for n ticks expires at the (n + 1)th advance of the count, whether
// or not midnight falls inside it.
TEST_F(TimersTest, ExpiresAfterNPlusOneAdvancesWithinADayAndAcrossMidnight) {
  struct Case {
    uint32_t startTick;
    int32_t ticks;
  };
  for (Case c : {Case{1000, 7}, Case{1573035, 7}, Case{1573039, 3}, Case{1573020, 40}}) {
    commtest::ResetManualMachine();
    AdvanceToTick(c.startTick);
    TickTimer timer;
    SetTimerTicks(timer, c.ticks);
    int advances = 0;
    while (!TimerExpired(timer) && advances < 100) {
      AdvanceOneTick();
      ++advances;
    }
    EXPECT_EQ(advances, c.ticks + 1) << "armed at " << c.startTick;
  }
}

TEST_F(TimersTest, DelayTicksWaitsOnTheTickAndIgnoresNonPositiveCounts) {
  AdvanceToTick(2000);
  int64_t before = pc::MachineNowNs();
  DelayTicks(0);
  DelayTicks(-5);
  EXPECT_EQ(pc::MachineNowNs(), before);
  DelayTicks(5);
  EXPECT_EQ(ReadTickCount(), 2006);
}

TEST_F(TimersTest, DelayMsPausesForTheGivenTimeWithInterruptsRunning) {
  int64_t before = pc::MachineNowNs();
  DelayMs(0);
  EXPECT_EQ(pc::MachineNowNs(), before);

  int64_t firedAt = -1;
  pc::ScheduleAfter(100'000'000, [&] { firedAt = pc::MachineNowNs(); });
  DelayMs(250);
  EXPECT_EQ(pc::MachineNowNs() - before, 250'000'000);
  EXPECT_EQ(firedAt - before, 100'000'000);
}

TEST_F(TimersTest, DelayMsTakesHardwareInterrupts) {
  int taken = 0;
  constexpr uint8_t kIrq3Vector = 0x0B;
  pc::SetVector(kIrq3Vector, pc::AllocateNativeStub([&](pc::Regs&) {
                  ++taken;
                  pc::TheMachine().pic.SetIrqLevel(3, false);
                  pc::OutPort(pc::kPicMasterCommand, 0x20);
                }));
  pc::OutPort(pc::kPicMasterData, pc::InPort(pc::kPicMasterData) & ~0x08);
  pc::ScheduleAfter(10'000'000, [] { pc::TheMachine().pic.SetIrqLevel(3, true); });
  DelayMs(20);
  EXPECT_EQ(taken, 1);
}

// On the manual clock the tick advances once the loop has polled long enough
// for the machine to idle, so a tick lasts that many passes.
TEST_F(TimersTest, CalibrationMeasuresPassesPerTickOnATickEdge) {
  pc::DisableInterrupts();
  InitTimers();
  EXPECT_TRUE(pc::InterruptsEnabled());
  EXPECT_EQ(loopsPerMs, (pc::kPollsBeforeIdle + 27) / 55);
  // The measurement ended on an edge of the count.
  int64_t timeOfDay = pc::LocalTimeNs() % pc::kNsPerDay;
  EXPECT_EQ(timeOfDay, commtest::TickStartNs(uint32_t(ReadTickCount())));
}

}  // namespace
