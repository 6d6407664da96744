#include "shell/swap_exec.h"

#include "pc/core/interrupts.h"
#include "pc/runtime/startup_vectors.h"
#include "shell/do_spawn.h"
#include "shell/file_spec.h"
#include "shell/shell_run.h"
#include "shell/swap_dir.h"
#include "shell/swap_exec_results.h"
#include "shell/swap_space.h"

ShellLinkHooks shellLinkHooks;
SwapHook swapHook = nullptr;

namespace {

constexpr uint8_t kDosVersion = 0x30;
constexpr uint8_t kDosAllocate = 0x48;
constexpr uint16_t kLargestPossible = 0xFFFF;
constexpr uint8_t kFirstDosWithUniqueNames = 3;
constexpr std::string_view kSwapFileName = "MORBIN.SWP";
constexpr std::string_view kCommandSwitch = "/C ";
constexpr uint16_t kNoSwapSpaceBase = 0x100;

uint16_t LargestFreeBlock() {
  pc::Regs r;
  r.set_ah(kDosAllocate);
  r.bx = kLargestPossible;
  pc::MsDos(r);
  return r.bx;
}

uint8_t DosMajorVersion() {
  pc::Regs r;
  r.set_ah(kDosVersion);
  pc::MsDos(r);
  return r.al();
}

}  // namespace

void StepSwapFileName(PString& path) {
  if (path.empty()) return;
  size_t at = path.size() - 1;
  if (path[at] >= 'Z' && at > 0) {
    --at;
    if (path[at] == '.' && at > 0) --at;
  }
  path[at] = char(path[at] + 1);
}

uint16_t SwapExec(const PString& program, const PString& args, uint16_t swapFlags,
                  uint16_t neededParagraphs, bool passEnvironment) {
  ShellRun run;
  uint16_t prepared = PrepareShellRun(program, args.str(), passEnvironment, run);
  if (prepared != 0) return prepared;
  // Freed however the run ends, also when the program ends from inside it.
  struct FreeAtEnd {
    ShellRun& run;
    ~FreeAtEnd() { FreeShellRun(run); }
  } freeAtEnd{run};

  int mode;
  PString swapPath;
  if (swapFlags == 0) {
    mode = -1;
  } else if (neededParagraphs < LargestFreeBlock()) {
    mode = 0;
  } else {
    mode = swapFlags;
    if (mode & kSwapFile) {
      PString directory;
      if (!ChooseSwapDir(directory)) {
        mode &= ~kSwapFile;
      } else if (DosMajorVersion() >= kFirstDosWithUniqueNames) {
        mode |= kSwapUniqueName;
        swapPath = directory;
      } else {
        swapPath = directory + PString(kSwapFileName);
        while (PathIsFile(swapPath)) StepSwapFileName(swapPath);
      }
    }
  }
  if (mode > 0) {
    if (run.environment == nullptr) mode |= kSwapNoEnvironment;
    int method = PrepareSwap(uint16_t(mode), swapPath);
    if (method < 0) {
      FreeShellRun(run);
      return uint16_t(kNoSwapSpaceBase - method);
    }
  }
  if (swapHook != nullptr) {
    uint16_t answer = swapHook(run.kind, mode, run.program, run.args);
    if (answer != 0) {
      if (mode > 0) ReleaseSwapSpace();
      FreeShellRun(run);
      return answer;
    }
  }
  uint16_t result;
  {
    // The child runs with the system's handlers for the vectors the run
    // time took over; the run time's come back however the run ends (also
    // when the program ends from inside it: its exit steps are the run
    // time's own again).
    pc::SwapRuntimeVectors();
    struct RuntimeVectorsBack {
      ~RuntimeVectorsBack() { pc::SwapRuntimeVectors(); }
    } vectorsBack;
    result = DoSpawn(mode, run.program, run.args, run.environment, run.environmentBytes,
                     run.redirections);
  }
  FreeShellRun(run);
  return result;
}

uint16_t RunShellCommand(const PString& command) {
  if (shellLinkHooks.suspend) shellLinkHooks.suspend();
  PString args;
  if (!command.empty()) args = PString(kCommandSwitch) + command;
  // A command that does not fit with "/C " in front is refused, not cut.
  uint16_t result = command.size() + kCommandSwitch.size() > kPStringCapacity
                        ? kSwapCommandTooLong
                        : SwapExec(PString(), args, kShellSwapFlags, kAlwaysSwap, true);
  if (shellLinkHooks.resume) shellLinkHooks.resume();
  return result;
}
