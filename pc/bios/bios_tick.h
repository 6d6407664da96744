// The BIOS's time of day: the tick count at 0040:006C and the midnight flag
// at 0040:0070. The timer interrupt would advance the count 18.2 times a
// second; here the count follows the machine clock instead, brought up to
// date whenever a program reads the data area.
//
// The timer interrupt itself (IRQ 0, int 08h, which calls int 1Ch) is
// raised on every tick edge only while a program holds one of the two
// vectors: with both at the BIOS's own handlers nobody could tell it ran,
// and the machine lets a waiting program sleep through the ticks. A
// program's handler sees every tick from the first idle point after it took
// the vector; ticks that fell while the host was away come one after the
// other, each with its interrupt, as they would have come.
//
// On the real clock the tick's phase is placed when the program first reads
// the count, so that an edge follows at once, as a PC's phase at power-on
// is arbitrary: a program that starts by waiting for an edge does not wait.
// The manual clock keeps its edges on the time of day.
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
// Machine time at which the count will have advanced by `ticks` from now
// (0: now).
int64_t TickEdgeAfterNs(uint32_t ticks);

// Writes the tick count and, once a day has passed since the last time, the
// midnight flag.
void SyncBiosTick();

// Starts the count at the time of day, watches the data area, lets the idle
// point end on each tick edge so that a program polling the count sees it
// change (unless the program gave its own deadline), and installs the timer
// interrupt's handler.
void InstallBiosTick();

}  // namespace pc
