// The BIOS's time of day: the tick count at 0040:006C and the midnight flag
// at 0040:0070. The timer interrupt would advance the count 18.2 times a
// second; here the count follows the machine clock instead, brought up to
// date whenever a program reads the data area.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint16_t kBdaTickCount = 0x006C;
constexpr uint16_t kBdaMidnightFlag = 0x0070;
constexpr uint32_t kTicksPerDay = 1573040;  // 1800B0h: the BIOS resets the count here

// Ticks since midnight for a local time of day.
uint32_t TicksForTimeOfDay(int64_t nsSinceMidnight);
// Machine time of the next tick edge after now.
int64_t NextTickEdgeNs();

// Writes the tick count and, once a day has passed since the last time, the
// midnight flag.
void SyncBiosTick();

// Starts the count at the time of day, watches the data area, and lets the
// idle point end on each tick edge so that a program polling the count sees
// it change.
void InstallBiosTick();

}  // namespace pc
