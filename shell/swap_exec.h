// Running a program from the door: found and prepared (shell_run.h), then
// the door swapped out to EMS, XMS or a file while the child runs in the
// memory it gave up, or run beside the door when it fits.
#pragma once
#include <cstdint>
#include <string>

#include "base/pstring.h"

// The kit's swap flags: EMS, XMS and file, with the network check.
constexpr uint16_t kShellSwapFlags = 519;
// Needed paragraphs that always swap.
constexpr uint16_t kAlwaysSwap = 65535;

// The result codes are in swap_exec_results.h.
uint16_t SwapExec(const PString& program, const PString& args, uint16_t swapFlags,
                  uint16_t neededParagraphs, bool passEnvironment);

// The swap file's name for a DOS that cannot make one up: its last
// character raised, or the one before it once it reached "Z" (a "." is
// stepped over): MORBIN.SWP, MORBIN.SWQ, ... MORBIN.SWZ, MORBIN.SXZ.
void StepSwapFileName(PString& path);

// A look at each run before it starts, for a program that wants to refuse
// or take over some: called with the kind the search found (program,
// batch file, interpreter: program_search.h), the mode (the swap flags as
// they were prepared, 0 plain spawn, -1 exec-and-end), the program's full
// path and the argument text as the child would get it. A nonzero answer
// is SwapExec's result and nothing runs (swap space prepared for the run is
// given back). None by default, and nothing in the door installs one.
using SwapHook = uint16_t (*)(int16_t kind, int mode, const PString& program,
                              const std::string& args);
extern SwapHook swapHook;

// The remote link's pause around the shell, handed down by the door kit
// (none: local mode).
struct ShellLinkHooks {
  void (*suspend)() = nullptr;
  void (*resume)() = nullptr;
};
extern ShellLinkHooks shellLinkHooks;

// An empty command runs the command interpreter; any other runs as
// "/C command". The remote link is suspended around it.
uint16_t RunShellCommand(const PString& command);
