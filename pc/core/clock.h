// One machine clock behind everything: device time, the BIOS tick and the
// DOS date and time.
#pragma once
#include <cstdint>

#include "pc/core/current_part.h"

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

// The clock's own state.
struct ClockState {
  ClockSettings settings;
  int64_t manualNs = 0;      // machine time of a manual clock
  int64_t hostStartNs = 0;   // host steady clock at start (real mode)
  int64_t startLocalNs = 0;  // local time at machine start
  // The machine's time reached by events run ahead of the clock while the
  // program idles (RunAheadUntil); the machine's time never falls back
  // behind it.
  int64_t aheadNs = 0;
};
// The current machine's clock.
inline ClockState& TheClock() { return Current<ClockState>(); }
// Starts the clock at machine time 0 and the configured local time.
void StartClock(ClockState& clock, const ClockSettings& settings);

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kNsPerDay = 86'400 * kNsPerSecond;

// Nanoseconds since the machine started. The machine's time never passes a
// device event that has not run: when the host comes back late, or the
// program cannot take an interrupt yet, time stands at the first event still
// due, and moves on as the events run (see DeliveryPoint). So no interrupt
// handler is ever late in machine time, however late the host was.
int64_t MachineNowNs();
// What the clock itself shows: host time (scaled) or the manual clock. The
// machine's time is this or behind it, unless events ran ahead of it.
int64_t ClockReadingNs();
// Moves the machine's time on to ns ahead of the clock, for an event that
// runs ahead (see Scheduler::aheadIds); never back.
void RunClockAheadTo(int64_t ns);
// Host nanoseconds until the clock reaches the machine's time: 0 unless
// events run ahead of it. A host line holds what it was given until then.
int64_t HostNsUntilMachineTime();
// Local time now, nanoseconds since 1970-01-01 as if local time were UTC.
int64_t LocalTimeNs();
// Moves the local time on against machine time (the BIOS placing its tick's
// phase); machine time and device events stay where they are.
void MoveLocalTimeOn(int64_t ns);
// The machine time at which the local time is localNs.
int64_t MachineNsAtLocal(int64_t localNs);
// Manual clock: moves time on (no effect on a real clock).
void AdvanceClockNs(int64_t ns);
// Manual clock: moves the reading on to a time, if it is not there yet.
void AdvanceClockTo(int64_t ns);
bool ClockIsManual();

// The local day a local time falls on, days since 1970-01-01 (rounded
// down, also before 1970).
int64_t LocalDayOf(int64_t localNs);

struct LocalDateTime {
  int year, month, day, weekday;  // weekday 0 = Sunday
  int hour, minute, second, hundredths;
};
// The civil date and time of a local time (proleptic Gregorian); the way
// back is DaysFromCivil of pc/util/calendar.h.
LocalDateTime BreakDownLocal(int64_t localNs);

}  // namespace pc
