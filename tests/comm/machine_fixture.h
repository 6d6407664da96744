// A fresh machine with its BIOS on a manual clock for each test, with
// helpers that move the BIOS tick count to a chosen value.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/bios/bios.h"
#include "pc/bios/bios_tick.h"
#include "pc/bios/speaker_ports.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"

namespace commtest {

constexpr int64_t kSecondsPerDay = 86400;
// 2026-12-22 00:00 local time, a day boundary to start from.
constexpr int64_t kSomeMidnight = 20444 * kSecondsPerDay;

// Machine time of the first instant of a tick of the day.
inline int64_t TickStartNs(uint32_t tick) {
  __int128 ns = (__int128(tick) * 65536 * pc::kNsPerSecond + pc::kPitHz - 1) / pc::kPitHz;
  return int64_t(ns);
}

inline void ResetManualMachine(int64_t startLocalSeconds = kSomeMidnight + 12 * 3600,
                               pc::MachineConfig config = {}) {
  config.clock.mode = pc::ClockMode::kManual;
  config.clock.startLocalSeconds = startLocalSeconds;
  pc::ResetMachine(config);
  pc::InstallBios();
}

// Moves the manual clock to the start of the given tick of the current day
// (or of the next day when the tick is already behind).
inline void AdvanceToTick(uint32_t tick) {
  int64_t local = pc::LocalTimeNs();
  int64_t dayStart = local / pc::kNsPerDay * pc::kNsPerDay;
  int64_t target = dayStart + TickStartNs(tick);
  if (target < local) target += pc::kNsPerDay;
  pc::AdvanceClockNs(target - local);
}

// Moves the clock to the next tick edge: the count advances by one.
inline void AdvanceOneTick() { pc::AdvanceClockNs(pc::NextTickEdgeNs() - pc::MachineNowNs()); }
// Moves the clock to the next tick edge, so a wait starts at the start of a tick.
inline void AdvanceToTickEdge() { AdvanceOneTick(); }

class ManualMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetManualMachine(); }
};

}  // namespace commtest
