// Host faults as run-time errors, the host's side of the runtime's guarded
// regions (pc/runtime/host_traps.h): integer division by zero (200), stack
// overflow (202), a bad pointer (204) and the floating-point traps (205 to
// 207). The fault handler runs on an alternate stack, so that it works even
// when the stack itself overflowed; it records the error with the faulting
// code address and jumps back to the guarded region that was running (the
// program's main or an exit procedure), on that region's stack, where the
// end continues as for any run-time error: the exit chain runs, so the
// BBS's files are still written back, and the program ends with the error's
// level. The frames between the fault and the region are abandoned without
// their destructors: what they held is not freed, and the process ends soon
// after. A fault outside any guarded region, or a second one before the
// next region starts, goes to the handler that was there before (the host's
// terminal restore, or the default action).
#pragma once
#include <setjmp.h>

namespace host {

struct FaultLanding {
  sigjmp_buf point;
};

// Makes `landing` the place a fault jumps to (nullptr: none); returns the
// one it replaces.
FaultLanding* SetFaultLanding(FaultLanding* landing);

// Installs the handlers and the alternate stack, and notes where the stack
// ends; RemoveFaultTrap puts the host's handlers back.
void InstallFaultTrap();
void RemoveFaultTrap();

// Runs body(context) with a landing of its own in place; false when a fault
// landed there.
bool RunWithFaultLanding(void (*body)(void*), void* context);

}  // namespace host
