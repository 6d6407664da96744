#include "host/runtime_traps.h"

#include "host/fault_trap.h"
#include "host/stop_signals.h"
#include "pc/runtime/host_traps.h"

namespace host {

namespace {

void InstallTraps() {
  InstallFaultTrap();
  InstallStopSignals();
}

// The stop signals stay caught after the run: a second signal on the heels
// of the first (as `timeout` sends one to the program and one to its group)
// would otherwise end the process by the signal while it writes its screen
// and ends, and the BBS would see the signal's status instead of the level
// the program chose. The handler only notes a request, which an ended run
// ignores and the next run's start clears.
void RemoveTraps() { RemoveFaultTrap(); }

constexpr pc::HostTraps kRuntimeTraps = {InstallTraps, RemoveTraps, RunWithFaultLanding};

}  // namespace

void UseRuntimeTraps() { pc::SetHostTraps(&kRuntimeTraps); }

}  // namespace host
