// The tick count at 0040:006C and the midnight flag, following the machine
// clock, and the idle point that ends on the tick's edges.
#include "pc/bios/bios_tick.h"

#include <gtest/gtest.h>

#include <vector>

#include "bios_fixture.h"

namespace pc {
namespace {

class BiosTickTest : public BiosTest {};

TEST_F(BiosTickTest, TickFollowsTheClockAndWrapsAtMidnight) {
  ResetMachine([] {
    MachineConfig c;
    c.clock.mode = ClockMode::kManual;
    c.clock.startLocalSeconds = DaysFromCivil(2026, 12, 22) * 86400 + 86399;  // 23:59:59
    return c;
  }());
  InstallBios();
  uint32_t before = PeekDword(0x40, 0x6C);
  EXPECT_EQ(before, TicksForTimeOfDay(86399LL * kNsPerSecond));
  EXPECT_EQ(PeekByte(0x40, 0x70), 0);
  AdvanceClockNs(2 * kNsPerSecond);
  uint32_t after = PeekDword(0x40, 0x6C);
  EXPECT_LT(after, 40u);
  EXPECT_EQ(PeekByte(0x40, 0x70), 1);
  EXPECT_EQ(TicksForTimeOfDay(kNsPerDay - 1), kTicksPerDay - 1);
  EXPECT_EQ(TicksForTimeOfDay(kNsPerSecond), 18u);
}

TEST_F(BiosTickTest, IdleOnManualClockJumpsToNextTickOrEvent) {
  bool fired = false;
  ScheduleAfter(3'000'000, [&] { fired = true; });
  int64_t t0 = MachineNowNs();
  MachineIdle();
  EXPECT_TRUE(fired);
  EXPECT_EQ(MachineNowNs() - t0, 3'000'000);
  uint32_t tick = PeekDword(0x40, 0x6C);
  MachineIdle();
  EXPECT_EQ(PeekDword(0x40, 0x6C), tick + 1);
}

TEST_F(BiosTickTest, PollingTheTickWithoutIdleStillAdvancesIt) {
  uint32_t start = PeekDword(0x40, 0x6C);
  while (PeekDword(0x40, 0x6C) < start + 5) {
  }
  EXPECT_GE(MachineNowNs(), 4 * 54'925'000);
}

// Where tick n of a day starts: channel 0 counts 65536 periods of its
// 1193182 Hz clock per tick.
int64_t TickStartOfDayNs(int64_t tick) {
  return int64_t((__int128(tick) * 65536 * kNsPerSecond + 1193181) / 1193182);
}

// The idle calls with BX = 544Bh: the wait lasts CX ticks, to the edge,
// whatever lies between; without the mark, to the next edge.
TEST_F(BiosTickTest, TimeSliceWithADeadlineLastsItsTicks) {
  struct Case {
    uint8_t interrupt;
    uint16_t ax, bx, cx;
    uint32_t ticks;
  } cases[] = {
      {0x15, 0x1000, 0x544B, 1000, 1000},   {0x2F, 0x1680, 0x544B, 1000, 1000},
      {0x2F, 0x1680, 0x544B, 65535, 65535}, {0x15, 0x1000, 0x544B, 1, 1},
      {0x15, 0x1000, 0x544B, 0, 0},         {0x15, 0x1000, 0x0000, 1000, 1},
      {0x2F, 0x1680, 0x4B54, 1000, 1},
  };
  for (const Case& c : cases) {
    Boot();
    Int(0x15, 0x1000);  // a plain release first: nothing has come since
    uint32_t start = PeekDword(0x40, 0x6C);
    int64_t day = LocalDayOf(LocalTimeNs());
    Int(c.interrupt, c.ax, c.bx, c.cx);
    EXPECT_EQ(PeekDword(0x40, 0x6C), start + c.ticks) << c.ax << " " << c.bx << " " << c.cx;
    if (c.ticks > 0) {
      EXPECT_EQ(LocalTimeNs(), day * kNsPerDay + TickStartOfDayNs(start + c.ticks)) << c.cx;
    }
  }
}

// Sleeping through a day's worth of ticks: the count read after it is the
// clock's, across midnight too, with the midnight flag set.
TEST_F(BiosTickTest, CountAfterALongIdleIsRight) {
  struct Case {
    int64_t startSecondOfDay;
    uint32_t ticks;
    uint32_t count;
    uint8_t midnight;
  } cases[] = {
      // 12:00:00 is in tick 786521, 23:59:00 in 1571950; the plain release
      // before the wait moves on one tick.
      {12 * 3600, 50000, 786522 + 50000, 0},
      {86340, 2000, 1571951 + 2000 - 1573040, 1},
  };
  for (const Case& c : cases) {
    ResetMachine([&c] {
      MachineConfig m;
      m.clock.mode = ClockMode::kManual;
      m.clock.startLocalSeconds = DaysFromCivil(2026, 12, 22) * 86400 + c.startSecondOfDay;
      return m;
    }());
    InstallBios();
    Int(0x15, 0x1000);
    int64_t target = TickEdgeAfterNs(c.ticks);
    int idles = 0;
    while (MachineNowNs() < target && idles < 10) {
      MachineIdleToDeadline(target);
      ++idles;
    }
    EXPECT_LE(idles, 2) << c.startSecondOfDay;
    EXPECT_EQ(PeekDword(0x40, 0x6C), c.count) << c.startSecondOfDay;
    EXPECT_EQ(PeekByte(0x40, 0x70), c.midnight) << c.startSecondOfDay;
  }
}

// A program that holds int 08h (chaining to the BIOS) or int 1Ch gets every
// tick, also where it waits with a far deadline, and ticks the host was late
// for come one after the other. Once it gives the vector back, the ticks
// stop and the wait sleeps again.
TEST_F(BiosTickTest, ProgramHoldingTheTimerVectorSeesEveryTick) {
  for (uint8_t vector : {uint8_t(0x08), uint8_t(0x1C)}) {
    Boot();
    FarPtr bios = GetVector(vector);
    std::vector<uint32_t> seen;
    SetVector(vector, AllocateNativeStub([&seen, bios](Regs& r) {
                seen.push_back(PeekDword(0x40, 0x6C));
                CallFar(bios, r);
              }));
    uint32_t start = PeekDword(0x40, 0x6C);
    int64_t target = TickEdgeAfterNs(20);
    for (int i = 0; i < 100 && MachineNowNs() < target; ++i) MachineIdleToDeadline(target);
    std::vector<uint32_t> every;
    for (uint32_t t = start + 1; t <= start + 20; ++t) every.push_back(t);
    EXPECT_EQ(seen, every) << int(vector);

    // The host comes back five ticks late.
    seen.clear();
    DisableInterrupts();
    AdvanceClockNs(5 * 54'925'401 + 54'925'401 / 2);
    EnableInterrupts();
    EXPECT_EQ(seen.size(), 5u) << int(vector);
    EXPECT_EQ(PeekDword(0x40, 0x6C), start + 25) << int(vector);

    seen.clear();
    SetVector(vector, bios);
    target = TickEdgeAfterNs(1000);
    int idles = 0;
    for (; idles < 100 && MachineNowNs() < target; ++idles) MachineIdleToDeadline(target);
    // The edge already set still comes, and a wait after something came
    // looks first: two short idles each.
    EXPECT_LE(idles, 4) << int(vector);
    EXPECT_TRUE(seen.empty()) << int(vector);
    EXPECT_EQ(PeekDword(0x40, 0x6C), start + 1025) << int(vector);
  }
}

// On the real clock the program's first look at the count places an edge
// right after it; the manual clock keeps the time of day. (A clock a
// billion times slow: the test's own run takes no machine time.)
TEST_F(BiosTickTest, FirstLookPlacesTheTickPhaseOnTheRealClock) {
  for (ClockMode mode : {ClockMode::kReal, ClockMode::kManual}) {
    ResetMachine([mode] {
      MachineConfig c;
      c.clock.mode = mode;
      c.clock.rate = 1e-9;
      c.clock.startLocalSeconds = DaysFromCivil(2026, 12, 22) * 86400 + 12 * 3600;
      return c;
    }());
    InstallBios();
    int64_t localBefore = LocalTimeNs();
    uint32_t first = PeekDword(0x40, 0x6C);
    int64_t toEdge = NextTickEdgeNs() - MachineNowNs();
    if (mode == ClockMode::kReal) {
      EXPECT_GT(toEdge, 0);
      EXPECT_LE(toEdge, 100'000);
      EXPECT_LT(LocalTimeNs() - localBefore, 54'925'402);
      EXPECT_EQ(first, 786521u);  // still the tick of 12:00:00
    } else {
      EXPECT_EQ(LocalTimeNs(), localBefore);
      // 12:00:00 lies 18.6 ms into tick 786521, which ends 36.4 ms later.
      EXPECT_EQ(toEdge, TickStartOfDayNs(786522) - 12 * 3600 * kNsPerSecond);
    }
  }
}

}  // namespace
}  // namespace pc
