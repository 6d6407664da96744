// Requests from the host to stop the program: SIGHUP (the line to the caller
// went away) ends it with level 99, as a lost carrier does; SIGTERM and
// SIGINT (asked to stop) end it with 255, as Ctrl-Break does. The signal
// handler only notes the request. The machine acts on it at its next
// delivery point on the main line (interrupts enabled, no interrupt being
// delivered, nothing unwinding), by Halt with that level, so the exit chain
// runs in the program's own flow. A request that comes while the program is
// already ending is dropped: the ending is under way.
#pragma once

namespace pc {

// Installs the handlers and, once per machine, the delivery hook.
void InstallStopRequests();
void RemoveStopRequests();

// The level a stop signal ends the program with.
int StopLevelForSignal(int signal);

}  // namespace pc
