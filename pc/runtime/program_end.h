// The runtime's side of ending: running the program's main and the exit
// procedures as guarded regions, the chain, and the final DOS exit.
#pragma once
#include "pc/runtime/exit.h"

namespace pc {

enum class Phase { kNotRunning, kRunning, kEnding };
Phase ProgramPhase();

// Runs `region`; whatever ends it (a return, Halt, RunError, an exception, a
// host fault) leaves exitCode and errorAddr saying how, and returns here.
// An unwound end also puts the CPU back on the main line (interrupts
// enabled, no interrupt in delivery), since the frames that would have
// restored that are gone.
void RunGuarded(ExitProcedure region);

// Takes exitProc, sets it to none and runs it, until none is left.
void RunExitChain();

// Runs `main` with the stop requests and the host's traps (host_traps.h),
// where it gave them, in place, then the
// exit chain, then `finish` (the runtime's own clean-up: standard files and
// the run-time error message), then ends through DOS function 4Ch with
// exitCode. Returns the level DOS ended with.
int RunToEnd(ExitProcedure main, ExitProcedure finish);

}  // namespace pc
