#include "host/stop_signals.h"

#include <signal.h>

#include "host/poller.h"
#include "pc/runtime/error_numbers.h"
#include "pc/runtime/host_traps.h"

namespace host {

namespace {

constexpr int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kStopSignalCount = sizeof(kStopSignals) / sizeof(kStopSignals[0]);

bool g_installed = false;

// The request is acted on where the program can be stopped; the wake makes
// sure a wait that begins just after the signal does not sleep through it.
void OnStopSignal(int signal) {
  pc::RequestStop(StopLevelForSignal(signal));
  WakeHostWait();
}

}  // namespace

int StopLevelForSignal(int signal) { return signal == SIGHUP ? pc::kLevelHangup : pc::kLevelBreak; }

void InstallStopSignals() {
  if (g_installed) return;
  PrepareHostWake();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &action, nullptr);
  g_installed = true;
}

}  // namespace host
