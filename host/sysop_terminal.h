// The sysop's terminal bound to the machine: what is typed goes into the
// BIOS keyboard buffer as keystrokes, video memory is painted at the idle
// point (input and paint are also served now and then while the program
// runs without idling), and the speaker rings the terminal's bell.
#pragma once
#include "host/settings.h"

namespace host {

// The terminal must be open (OpenSysopTerminal); the machine built.
void AttachSysopTerminal(int inFd, SoundMode sound);
// Paints what changed since the last paint.
void PaintSysopTerminal();
// The last paint; input is no longer read.
void DetachSysopTerminal();

// While the program runs without reaching the idle point, the screen is
// painted and the terminal's input read at most this often.
constexpr int64_t kBusyPaintIntervalNs = 100'000'000;
// Bells closer together than this ring once.
constexpr int64_t kBellIntervalNs = 250'000'000;

}  // namespace host
