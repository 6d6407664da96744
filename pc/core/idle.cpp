#include "pc/core/idle.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/scheduler.h"

namespace pc {

namespace {
bool g_inIdle = false;
}

void SetHostBridge(HostBridge* bridge) { TheMachine().host = bridge; }
HostBridge* GetHostBridge() { return TheMachine().host; }

void MachineIdle(int64_t maxWaitNs) {
  Machine& m = TheMachine();
  if (g_inIdle) return;
  g_inIdle = true;
  m.pollsWithoutProgress = 0;
  // Overdue events one at a time, their interrupts taken in between.
  DeliveryPoint();
  for (size_t i = 0; i < m.idleHooks.size(); ++i) m.idleHooks[i]();

  int64_t now = MachineNowNs();
  int64_t deadline = now + std::max<int64_t>(maxWaitNs, 0);
  deadline = std::min(deadline, NextEventNs());
  deadline = std::min(deadline, NextTickEdgeNs());
  for (auto& source : m.deadlineSources) deadline = std::min(deadline, source());
  int64_t wait = std::max<int64_t>(deadline - now, 0);
  // A program that idles twice in a row (one time-slice release calls both
  // multitasker services) must not sleep through a byte an interrupt has
  // just put in its ring. A manual clock loses no real time by moving on.
  bool manual = m.config.clock.mode == ClockMode::kManual;
  if (!manual && m.interruptsDelivered != m.interruptsAtLastIdle) wait = 0;

  if (manual) {
    // Host input still gets a look, without waiting.
    if (m.host) m.host->WaitForEvents(0);
    AdvanceClockNs(wait);
  } else if (m.host) {
    double rate = m.config.clock.rate > 0 ? m.config.clock.rate : 1.0;
    m.host->WaitForEvents(int64_t(double(wait) / rate));
  } else {
    double rate = m.config.clock.rate > 0 ? m.config.clock.rate : 1.0;
    std::this_thread::sleep_for(std::chrono::nanoseconds(int64_t(double(wait) / rate)));
  }
  m.interruptsAtLastIdle = m.interruptsDelivered;
  g_inIdle = false;
  SyncBiosTick();
  DeliveryPoint();
}

void NotePoll() {
  Machine& m = TheMachine();
  if (m.delivering || g_inIdle) return;
  if (++m.pollsWithoutProgress >= kPollsBeforeIdle) MachineIdle();
}

void NoteProgress() { TheMachine().pollsWithoutProgress = 0; }

}  // namespace pc
