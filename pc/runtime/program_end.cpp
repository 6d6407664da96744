#include "pc/runtime/program_end.h"

#include <new>
#include <stdexcept>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/program_exit.h"
#include "pc/runtime/host_traps.h"
#include "pc/runtime/stop_request.h"

namespace pc {

namespace {

constexpr uint8_t kDosTerminate = 0x4C;
constexpr int kLevelMask = 0xFF;

Phase g_phase = Phase::kNotRunning;
const HostTraps* g_traps = nullptr;

void ReturnToMainLine() {
  if (!MachineExists()) return;
  CpuState& cpu = TheCpu();
  cpu.delivering = false;
  cpu.interruptFlag = true;
}

void RaiseUnwound(int code, ExitProcedure region) {
  exitCode = code;
  errorAddr = CodeAddressOf(reinterpret_cast<const void*>(region));
}

int EndThroughDos() {
  uint8_t level = uint8_t(exitCode & kLevelMask);
  Regs regs;
  regs.ax = uint16_t(kDosTerminate << 8 | level);
  try {
    MsDos(regs);
  } catch (const ProgramExit& end) {
    return end.errorLevel;
  }
  return level;  // a machine without DOS
}

// One guarded region as the host's landing runs it; finished when the
// region returned.
struct GuardedRun {
  ExitProcedure region = nullptr;
  bool finished = false;
};

void RunRegion(void* context) {
  GuardedRun& run = *static_cast<GuardedRun*>(context);
  try {
    run.region();
    run.finished = true;
  } catch (const HaltUnwind&) {
  } catch (const ProgramExit& end) {
    // DOS function 4Ch called directly: still an end through the chain.
    exitCode = end.errorLevel;
    errorAddr = FarPtr{};
  } catch (const std::bad_alloc&) {
    RaiseUnwound(kErrorHeapOverflow, run.region);
  } catch (const std::out_of_range&) {
    RaiseUnwound(kErrorRangeCheck, run.region);
  } catch (...) {
    RaiseUnwound(kErrorUnhandledException, run.region);
  }
}

}  // namespace

void SetHostTraps(const HostTraps* traps) { g_traps = traps; }

Phase ProgramPhase() { return g_phase; }

void RunGuarded(ExitProcedure region) {
  GuardedRun run;
  run.region = region;
  if (g_traps) {
    g_traps->runLanding(RunRegion, &run);
  } else {
    RunRegion(&run);
  }
  if (!run.finished) ReturnToMainLine();
}

void RunExitChain() {
  while (exitProc != nullptr) {
    ExitProcedure next = exitProc;
    exitProc = nullptr;
    RunGuarded(next);
  }
}

int RunToEnd(ExitProcedure main, ExitProcedure finish) {
  g_phase = Phase::kRunning;
  InstallStopRequests();
  if (g_traps) g_traps->install();
  RunGuarded(main);
  g_phase = Phase::kEnding;
  RunExitChain();
  // The runtime's own clean-up must not start the chain again: what it
  // raises changes nothing more.
  int keptCode = exitCode;
  FarPtr keptAddr = errorAddr;
  RunGuarded(finish);
  exitCode = keptCode;
  errorAddr = keptAddr;
  if (g_traps) g_traps->remove();
  g_phase = Phase::kNotRunning;
  return EndThroughDos();
}

}  // namespace pc
