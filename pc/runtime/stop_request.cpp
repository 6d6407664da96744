#include "pc/runtime/stop_request.h"

#include <atomic>
#include <exception>
#include <memory>

#include "pc/core/machine.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/host_traps.h"
#include "pc/runtime/program_end.h"

namespace pc {

namespace {

constexpr int kNoRequest = -1;

// Written by a signal handler: a lock-free atomic is safe there.
std::atomic<int> g_requestedLevel{kNoRequest};
static_assert(std::atomic<int>::is_always_lock_free);

// Marks a machine that already carries the hook.
struct StopRequestHook : MachinePart {};

void ActOnStopRequest() {
  if (g_requestedLevel.load() == kNoRequest) return;
  if (ProgramPhase() != Phase::kRunning) {
    if (ProgramPhase() == Phase::kEnding) g_requestedLevel = kNoRequest;
    return;
  }
  const CpuState& cpu = TheCpu();
  if (!cpu.interruptFlag || cpu.delivering || std::uncaught_exceptions() > 0) return;
  int level = g_requestedLevel.exchange(kNoRequest);
  if (level != kNoRequest) Halt(level);
}

}  // namespace

void RequestStop(int level) { g_requestedLevel = level; }

void InstallStopRequests() {
  if (!FindMachinePart<StopRequestHook>()) {
    InstallMachinePart(std::make_unique<StopRequestHook>());
    // A stop is taken only where an interrupt could be: a request made
    // while the program ends is dropped at the next such point.
    AddInterruptDeliveryHook(ActOnStopRequest);
  }
  g_requestedLevel = kNoRequest;
}

}  // namespace pc
