// Requests from the host to stop the program (RequestStop in host_traps.h:
// the line to the caller went away, or the program was asked to stop). The
// request is only noted. The machine acts on it at its next delivery point
// on the main line (interrupts enabled, no interrupt being delivered,
// nothing unwinding), by Halt with the requested level, so the exit chain
// runs in the program's own flow. A request that comes while the program is
// already ending is dropped: the ending is under way.
#pragma once

namespace pc {

// Forgets an earlier request and, once per machine, installs the delivery
// hook.
void InstallStopRequests();

}  // namespace pc
