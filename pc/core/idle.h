// Where the machine waits: the multitasker calls, the BIOS's timed wait,
// and programs that poll without anything changing.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/core/current_part.h"

namespace pc {

// The host side of the idle point: waits on every attached descriptor until
// input arrives or the timeout passes, and hands what arrived to the devices.
class HostBridge {
 public:
  virtual ~HostBridge() = default;
  virtual void WaitForEvents(int64_t timeoutNs) = 0;
};

struct IdleState {
  HostBridge* host = nullptr;
  bool inIdle = false;
  int pollsWithoutProgress = 0;
  // How many hardware interrupts had been taken when the last idle wait
  // ended: an interrupt since then may have brought what the program waits
  // for, so the next idle point looks without waiting.
  uint64_t interruptsAtLastIdle = 0;
  // Run at every idle point, before waiting (the key script feeder...).
  std::vector<std::function<void()>> idleHooks;
  // Earliest machine time something wants the idle point to end (the next
  // tick edge, the key script's next pause end...).
  std::vector<std::function<int64_t()>> deadlineSources;
  // For the extent of a wait whose program said when it must run again
  // (MachineIdleToDeadline): the program does not need to see the tick.
  bool programDeadlineGiven = false;
  // Arrivals noted outside interrupts and device events (NoteArrival), and
  // their count as the last host wait began: an arrival since then keeps
  // the next idle point from waiting, as an interrupt does.
  uint64_t arrivals = 0;
  uint64_t arrivalsAtLastWait = 0;
  // The machine's activity count (interrupts, events, arrivals) as the last
  // host wait began: what came after it the program may not have seen yet.
  uint64_t activityAtLastWait = 0;
};
// The current machine's idle point.
inline IdleState& TheIdle() { return Current<IdleState>(); }

void SetHostBridge(HostBridge* bridge);
void AddIdleHook(std::function<void()> hook);
void AddIdleDeadline(std::function<int64_t()> source);

// Longest single idle wait when nothing is due; keeps the machine
// responsive to things no deadline announces.
constexpr int64_t kMaxIdleNs = 55'000'000;
// How far events that may run ahead of the clock (Scheduler::aheadIds) run
// ahead at one idle wait: a paced line's characters reach the host in
// batches of this much line time, and input that comes meanwhile is seen at
// most this much later in machine time.
constexpr int64_t kRunAheadNs = 8'000'000;

// The program gives its time slice away: waits until input, the next device
// event or deadline, or maxWaitNs. A manual clock jumps to that point. Where
// no interrupt can be taken the program spins instead: the next due event
// runs, and its interrupt waits. From inside the idle point (a handler or
// event it ran) the host is not waited on again; time moves to what is next.
void MachineIdle(int64_t maxWaitNs = kMaxIdleNs);

// The program gives its time slice away and says when it must run again at
// the latest (the idle calls' deadline, see pc/dos/README.md): the wait ends
// at input, a device event, a deadline source other than the tick's edges,
// or deadlineNs, however far off. It does not wait at all while anything
// came (an interrupt, a device event, an arrival) since the last wait began,
// so that a program idling twice in a row looks at what came first. A manual
// clock jumps to the wait's end.
void MachineIdleToDeadline(int64_t deadlineNs);

// The program waits until a machine time, idling meanwhile (the BIOS's timed
// wait). Also from inside the idle point, where a manual clock is moved to
// the time so that the wait ends.
void IdleUntil(int64_t untilNs);

// Something the program may be waiting for came without an interrupt or a
// device event (host input taken in by the host's wait, a byte in the
// FOSSIL's buffer, a scripted key): the wait that follows looks first
// instead of waiting, on the real clock also without a deadline.
void NoteArrival();

// A poll without effect (a status read, a tick read). After enough of them
// with nothing changing the machine idles, as a real CPU would spin; inside
// an interrupt handler too, so that what the handler polls for can happen.
// Inline, as every port read is one.
constexpr int kPollsBeforeIdle = 1000;
inline void NotePoll() {
  IdleState& idle = TheIdle();
  if (++idle.pollsWithoutProgress >= kPollsBeforeIdle) MachineIdle();
}
// Something changed; the program is making progress.
inline void NoteProgress() { TheIdle().pollsWithoutProgress = 0; }

}  // namespace pc
