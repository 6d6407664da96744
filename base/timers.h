// Timers on the BIOS tick: the 32-bit count at 0040:006C that the timer
// interrupt raises about 18.2 times a second and sets back to 0 at midnight.
// Each user owns its TickTimer records and polls them; nothing keeps a list.
#pragma once
#include <cstdint>

// Ticks from midnight to midnight (1800B0h); also the longest armable count.
constexpr int32_t TicksPerDay = 1573040;
// Ticks per second are exactly 1675/92; every conversion uses these two.
constexpr int32_t kTickRateNumerator = 1675;
constexpr int32_t kTickRateDenominator = 92;
// The calibration counts one tick as 55 ms.
constexpr int32_t kCalibrationMsPerTick = 55;

struct TickTimer {
  int32_t startTick = 0;   // tick count when armed, 0 to 1573039
  int32_t expiryTick = 0;  // startTick plus the armed count; may pass TicksPerDay
};

// Nearest whole second: (ticks + 9) * 92 / 1675.
int32_t TicksToSeconds(int32_t ticks);
// Truncating: seconds * 1675 / 92. Exact for 0 to 1282093 seconds.
int32_t SecondsToTicks(int32_t seconds);

void SetTimerTicks(TickTimer& timer, int32_t ticks);
void SetTimerSeconds(TickTimer& timer, int32_t seconds);
bool TimerExpired(TickTimer timer);
int32_t ElapsedTicks(TickTimer timer);
int32_t ElapsedSeconds(TickTimer timer);
// Ticks still to go until ElapsedSeconds reaches the given seconds (0 once
// it has): the first elapsed count that rounds to them is
// seconds * 1675 / 92 rounded up, less the 9 ticks of the rounding.
int32_t TicksUntilElapsedSeconds(TickTimer timer, int32_t seconds);

// Waits for the given number of ticks, doing nothing else; interrupts keep
// running meanwhile.
void DelayTicks(int32_t ticks);
// Pauses for the given number of milliseconds with interrupts running.
void DelayMs(uint16_t ms);

// Start-up: points the tick source at 0040:006C and calibrates loopsPerMs.
void InitTimers();

// The tick count now, read as one consistent value.
int32_t ReadTickCount();

// Polling passes per millisecond measured by the calibration.
extern uint16_t loopsPerMs;
