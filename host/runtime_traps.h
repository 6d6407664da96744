// The host's traps for the runtime (pc/runtime/host_traps.h): the fault trap
// (fault_trap.h) and the stop signals (stop_signals.h), in place while a
// program runs. The program's edge calls UseRuntimeTraps before it runs the
// program; so does a test that needs faults and signals to end it.
#pragma once

namespace host {

void UseRuntimeTraps();

}  // namespace host
