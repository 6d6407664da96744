// One machine clock behind everything: device time, the BIOS tick and the
// DOS date and time.
#pragma once
#include <cstdint>

namespace pc {

enum class ClockMode {
  kReal,    // follows host time, optionally scaled
  kManual,  // advances only when told, or when the program idles
};

struct ClockSettings {
  ClockMode mode = ClockMode::kReal;
  // Local time at machine start, seconds since 1970-01-01 00:00 as if local
  // time were UTC. Negative: take the host's local time.
  int64_t startLocalSeconds = -1;
  double rate = 1.0;  // machine seconds per host second (real mode)
};

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kNsPerDay = 86'400 * kNsPerSecond;
constexpr uint32_t kTicksPerDay = 1573040;  // 1800B0h: the BIOS resets the count here
// The tick is the PIT's 1193182 Hz divided by 65536.
constexpr int64_t kPitHz = 1193182;

// Nanoseconds since the machine started.
int64_t MachineNowNs();
// Local time now, nanoseconds since 1970-01-01 as if local time were UTC.
int64_t LocalTimeNs();
// Manual clock: moves time on (no effect on a real clock).
void AdvanceClockNs(int64_t ns);
bool ClockIsManual();

// Ticks since midnight for a local time of day.
uint32_t TicksForTimeOfDay(int64_t nsSinceMidnight);
// Machine time of the next tick edge after now.
int64_t NextTickEdgeNs();

struct LocalDateTime {
  int year, month, day, weekday;  // weekday 0 = Sunday
  int hour, minute, second, hundredths;
};
// The civil date and time of a local time (proleptic Gregorian); the way
// back is DaysFromCivil of pc/util/calendar.h.
LocalDateTime BreakDownLocal(int64_t localNs);

// Writes the tick count at 0040:006C and the midnight flag at 0040:0070 from
// the clock.
void SyncBiosTick();

}  // namespace pc
