#include "pc/runtime/stop_request.h"

#include <signal.h>

#include <exception>
#include <memory>

#include "pc/core/machine.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/program_end.h"

namespace pc {

namespace {

constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kStopSignalCount = sizeof(kStopSignals) / sizeof(kStopSignals[0]);

volatile sig_atomic_t g_requestedSignal = 0;
struct sigaction g_savedActions[kStopSignalCount];
bool g_installed = false;

// Marks a machine that already carries the hook.
struct StopRequestHook : MachinePart {};

void OnStopSignal(int signal) { g_requestedSignal = signal; }

void ActOnStopRequest() {
  if (g_requestedSignal == 0) return;
  if (ProgramPhase() != Phase::kRunning) {
    if (ProgramPhase() == Phase::kEnding) g_requestedSignal = 0;
    return;
  }
  const CpuState& cpu = TheCpu();
  if (!cpu.interruptFlag || cpu.delivering || std::uncaught_exceptions() > 0) return;
  int signal = g_requestedSignal;
  g_requestedSignal = 0;
  Halt(StopLevelForSignal(signal));
}

}  // namespace

int StopLevelForSignal(int signal) { return signal == SIGHUP ? kLevelHangup : kLevelBreak; }

void InstallStopRequests() {
  if (!FindMachinePart<StopRequestHook>()) {
    InstallMachinePart(std::make_unique<StopRequestHook>());
    AddDeliveryHook(ActOnStopRequest);
  }
  if (g_installed) return;
  g_requestedSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kStopSignalCount; ++i)
    sigaction(kStopSignals[i], &action, &g_savedActions[i]);
  g_installed = true;
}

void RemoveStopRequests() {
  if (!g_installed) return;
  for (int i = 0; i < kStopSignalCount; ++i)
    sigaction(kStopSignals[i], &g_savedActions[i], nullptr);
  g_installed = false;
}

}  // namespace pc
