#include "host/stop_signals.h"

#include <signal.h>

#include "pc/runtime/error_numbers.h"
#include "pc/runtime/host_traps.h"

namespace host {

namespace {

constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kStopSignalCount = sizeof(kStopSignals) / sizeof(kStopSignals[0]);

struct sigaction g_savedActions[kStopSignalCount];
bool g_installed = false;

void OnStopSignal(int signal) { pc::RequestStop(StopLevelForSignal(signal)); }

}  // namespace

int StopLevelForSignal(int signal) { return signal == SIGHUP ? pc::kLevelHangup : pc::kLevelBreak; }

void InstallStopSignals() {
  if (g_installed) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kStopSignalCount; ++i)
    sigaction(kStopSignals[i], &action, &g_savedActions[i]);
  g_installed = true;
}

void RemoveStopSignals() {
  if (!g_installed) return;
  for (int i = 0; i < kStopSignalCount; ++i)
    sigaction(kStopSignals[i], &g_savedActions[i], nullptr);
  g_installed = false;
}

}  // namespace host
