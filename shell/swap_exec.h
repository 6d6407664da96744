// Running a program from the door: found and prepared (shell_run.h), then
// the door swapped out to EMS, XMS or a file while the child runs in the
// memory it gave up, or run beside the door when it fits.
#pragma once
#include <cstdint>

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
