// The tick count at 0040:006C and the midnight flag, following the machine
// clock, and the idle point that ends on the tick's edges.
#include "pc/bios/bios_tick.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pc
