// Running a program on the machine. The machine is booted and the program
// loaded (its PSP, command tail and environment in place) before.
#pragma once
#include "pc/runtime/exit.h"
#include "pc/runtime/program_args.h"

namespace pc {

// Starts the runtime (exit chain empty, exit code 0, no run-time error,
// ioChecks on, fileMode 2), keeps the vectors it takes over as they were
// (startup_vectors.h), starts the console runtime, binds Input and Output
// to the console, makes Ctrl-Break end the program with 255, and runs
// `main`, which goes on with the rest of the program's start-up. However the
// program ends, the exit chain runs, then a run-time error still pending is
// printed on Output as "Runtime error NNN at SSSS:OOOO.", Input and Output
// are closed, and the program ends through DOS function 4Ch with exitCode.
// Returns the error level.
int RunProgram(void (*main)());

// What Ctrl-Break does: Halt(255).
[[noreturn]] void BreakProgram();

}  // namespace pc
