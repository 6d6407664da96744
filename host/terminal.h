// The sysop's terminal: raw mode, the alternate screen, and putting it back
// at every end of the program, including ends by signal.
#pragma once
#include <string_view>

#include "host/screen_painter.h"

namespace host {

// Raw mode on the terminal of outFd (input read from inFd), the alternate
// screen, line wrap off. False (with errno) when outFd is not a terminal.
bool OpenSysopTerminal(int inFd, int outFd);
// Puts the terminal back as it was found: attributes reset, cursor shown in
// the terminal's own shape, line wrap on, the normal screen, the saved
// termios settings. Does nothing when not open. Async-signal-safe.
void RestoreSysopTerminal();
bool SysopTerminalOpen();
// Puts the machine's screen aside for a host program that takes the
// terminal over: the terminal as it was found (normal screen, the saved
// termios), while the door still holds it. ResumeSysopTerminal takes it
// back (raw mode, the alternate screen) and asks for a full repaint
// (TakeRepaintRequest). Neither does anything when the terminal is not open.
void SuspendSysopTerminal();
void ResumeSysopTerminal();

// Writes to the terminal (what the painter produced, a bell).
void WriteToTerminal(std::string_view bytes);

// The terminal's size; {0, 0} when it cannot tell.
TerminalSize QueryTerminalSize();

// Handlers that restore the terminal (and write the screen dump, when one
// is set) before the signal takes its default course: SIGQUIT and the fatal
// faults, and SIGHUP, SIGTERM, SIGINT for as long as the runtime has not put
// handlers of its own there. SIGTSTP restores the terminal before the stop
// and SIGCONT takes raw mode up again; SIGWINCH notes a new size.
void InstallTerminalSignals();
void RemoveTerminalSignals();
// True once after a resize or a return from a stop: the screen must be
// painted afresh.
bool TakeRepaintRequest();

// What a fatal signal does besides restoring the terminal (the dump).
using LastWords = void (*)();
void SetLastWords(LastWords words);

}  // namespace host
