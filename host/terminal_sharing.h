// Whether a caller's line would share the sysop's terminal. The sysop's
// keyboard is standard input and the sysop's screen standard output; a
// line on either descriptor, on the terminal either is on, or on the
// program's controlling terminal (a door behind an SSH or rlogin front end
// has the caller's pty there) would hand the caller the sysop's keys and
// paint the sysop's screen on the caller's terminal.
#pragma once
#include <string>

#include "host/line_setup.h"

namespace host {

// The setting ("VPC_COM1") of the first line that shares the sysop's
// terminal, or "" when none does.
std::string LineOnSysopTerminal(const SerialLineSettings& lines);

// The setting of the first line that is on standard error: a descriptor or
// device that is standard error's, or a stdio line (whose standard error is
// the caller's side too, behind an SSH or rlogin front end); "" when none
// is, so that the log may go there.
std::string LineOnStandardError(const SerialLineSettings& lines);

}  // namespace host
