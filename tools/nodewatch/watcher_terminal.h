// The sysop's terminal as the watcher uses it: keys read and decoded as the
// door's own terminal decodes them, waits that a resize (or a return from a
// stop) cuts short without a race, and the door's screen painted.
#pragma once
#include <poll.h>

#include <cstdint>

#include "host/key_decoder.h"
#include "host/screen_painter.h"

namespace nodewatch {

struct TerminalKeys {
  int fd = -1;
  bool open = true;  // false once the terminal has hung up
  host::KeyDecoder decoder;
  int64_t lastByteNs = 0;
};

// Reads what the terminal has and hands each whole key to `emit`.
void ReadTerminalKeys(TerminalKeys& keys, const host::KeySink& emit);
// When an Esc begun must be taken as the Esc key (host::kNoHostDeadline:
// none is pending), and taking it.
int64_t EscapeDeadlineNs(const TerminalKeys& keys);
void ExpireTerminalKeys(TerminalKeys& keys, const host::KeySink& emit);

// Holds back the signals that ask for a repaint (SIGWINCH, SIGCONT) except
// inside WaitForFds, so that one coming just before a wait still ends it.
void HoldRepaintSignals();
// poll until a descriptor is ready, the deadline (host nanoseconds, or
// host::kNoHostDeadline) or a signal. The count ready, 0 at the deadline or
// on a signal.
int WaitForFds(pollfd* fds, nfds_t count, int64_t deadlineNs);

// Paints the screen on the sysop's terminal (open), afresh after a resize.
void PaintOnTerminal(host::PainterState& painter, const host::ScreenSnapshot& screen);

}  // namespace nodewatch
