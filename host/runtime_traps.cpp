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

void RemoveTraps() {
  RemoveStopSignals();
  RemoveFaultTrap();
}

constexpr pc::HostTraps kRuntimeTraps = {InstallTraps, RemoveTraps, RunWithFaultLanding};

}  // namespace

void UseRuntimeTraps() { pc::SetHostTraps(&kRuntimeTraps); }

}  // namespace host
