// The minutes left of the call, counted by the DOS date and time from the
// moment the drop file was read.
#pragma once
#include <cstdint>

// Takes the DOS date and time now as the call's start.
void NoteStartTime();
// Minutes left of the call: the limit less the whole minutes of the clock
// since the start, across any number of midnights.
int16_t TimeLeft();
// Ticks until the clock's next whole minute, when TimeLeft can next change
// (one more than the ticks the time spans, for the phase of the tick now).
int32_t TicksToNextMinute();
