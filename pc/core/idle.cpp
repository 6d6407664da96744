#include "pc/core/idle.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/core/scheduler.h"

namespace pc {

namespace {

// Marks the idle point as entered for its extent, also when the program
// ends from inside it (a stop request taken at its delivery point).
class IdleScope {
 public:
  explicit IdleScope(IdleState& idle) : idle_(idle) { idle_.inIdle = true; }
  ~IdleScope() { idle_.inIdle = false; }
  IdleScope(const IdleScope&) = delete;
  IdleScope& operator=(const IdleScope&) = delete;

 private:
  IdleState& idle_;
};

int64_t HostNsFor(int64_t machineNs) {
  double rate = TheClock().settings.rate;
  return int64_t(double(machineNs) / (rate > 0 ? rate : 1.0));
}

// How an idle wait is bounded: by a longest wait from when it starts, or by
// the program's own deadline (kNoDeadline: none of either).
struct WaitBound {
  int64_t maxWaitNs = kNoDeadline;
  int64_t programDeadlineNs = kNoDeadline;
};

// Marks the program's deadline as given for the extent of a wait.
class ProgramDeadlineScope {
 public:
  ProgramDeadlineScope(IdleState& idle, bool given)
      : idle_(idle), saved_(idle.programDeadlineGiven) {
    idle_.programDeadlineGiven = given;
  }
  ~ProgramDeadlineScope() { idle_.programDeadlineGiven = saved_; }
  ProgramDeadlineScope(const ProgramDeadlineScope&) = delete;
  ProgramDeadlineScope& operator=(const ProgramDeadlineScope&) = delete;

 private:
  IdleState& idle_;
  bool saved_;
};

// Where an idle wait ends at the latest: the next device event (nextEventNs)
// or deadline, the bound's longest wait from now or the program's deadline.
int64_t IdleDeadline(IdleState& idle, int64_t now, WaitBound bound, int64_t nextEventNs) {
  int64_t deadline = bound.programDeadlineNs;
  if (bound.maxWaitNs != kNoDeadline) {
    deadline = std::min(deadline, now + std::max<int64_t>(bound.maxWaitNs, 0));
  }
  deadline = std::min(deadline, nextEventNs);
  for (auto& source : idle.deadlineSources) deadline = std::min(deadline, source());
  return deadline;
}

// Everything that may have brought what the program waits for.
uint64_t MachineActivity(const IdleState& idle) {
  return TheCpu().interruptsDelivered + TheScheduler().eventsRun + idle.arrivals;
}

// A wait from inside the idle point (an interrupt handler it delivered, a
// device event it ran): the host is not waited on twice, but the machine's
// time moves on to what comes next, so that the wait can end.
void PassTimeInsideIdle(IdleState& idle, WaitBound bound) {
  if (InterruptsCanBeTaken()) {
    if (NextEventNs() <= ClockReadingNs()) {
      DeliveryPoint();
      return;
    }
  } else if (RunNextDueEvent()) {
    return;
  }
  if (ClockIsManual()) AdvanceClockTo(IdleDeadline(idle, MachineNowNs(), bound, NextEventNs()));
}

// One idle point. The program's deadline, when given, replaces the tick's
// edges as the end of the wait, and what came since the last wait keeps
// this one from starting.
void IdleOnce(WaitBound bound) {
  IdleState& idle = TheIdle();
  idle.pollsWithoutProgress = 0;
  bool deadlineGiven = bound.programDeadlineNs != kNoDeadline;
  ProgramDeadlineScope given(idle, deadlineGiven);
  if (idle.inIdle) {
    PassTimeInsideIdle(idle, bound);
    return;
  }
  {
    IdleScope scope(idle);
    // Overdue events one at a time, their interrupts taken in between.
    DeliveryPoint();
    // An interrupt handler that spins lets time pass, but the program is not
    // waiting: what waits for the program to idle does not run.
    if (!InInterruptHandler()) {
      for (size_t i = 0; i < idle.idleHooks.size(); ++i) idle.idleHooks[i]();
    }

    int64_t now = MachineNowNs();
    int64_t wait = std::max<int64_t>(IdleDeadline(idle, now, bound, NextEventNs()) - now, 0);
    // A program that idles twice in a row (one time-slice release calls both
    // multitasker services) must not sleep through a byte that has just
    // arrived: put in its ring by an interrupt, or taken in by a device that
    // raises none. A manual clock loses no real time by moving on.
    bool manual = ClockIsManual();
    uint64_t delivered = TheCpu().interruptsDelivered;
    if (!manual &&
        (delivered != idle.interruptsAtLastIdle || idle.arrivals != idle.arrivalsAtLastWait))
      wait = 0;
    // A wait to the program's own deadline may be long: whatever came since
    // the last wait began is looked at first, on any clock.
    if (deadlineGiven && MachineActivity(idle) != idle.activityAtLastWait) wait = 0;
    idle.activityAtLastWait = MachineActivity(idle);
    idle.arrivalsAtLastWait = idle.arrivals;

    if (!manual && wait > 0 && InterruptsCanBeTaken()) {
      // What reaches the host only through a line that holds it until its
      // time (a paced transmitter's characters, with the interrupts they
      // raise) runs now, up to a horizon: the host then wakes once per batch
      // instead of once per character. It waits until the clock has caught
      // up with the machine (what ran ahead is due on its way then), or for
      // what must happen on time.
      int64_t onTime = IdleDeadline(idle, now, bound, NextOnTimeEventNs());
      RunAheadUntil(std::min(onTime, ClockReadingNs() + kRunAheadNs));
      int64_t reading = ClockReadingNs();
      int64_t resume = std::min(onTime, NextEventNs());
      if (int64_t ahead = TheClock().aheadNs; ahead > reading) resume = std::min(resume, ahead);
      wait = std::max<int64_t>(resume - reading, 0);
    }

    if (manual) {
      // Host input still gets a look, without waiting; what it brings ends
      // a wait to the program's deadline here.
      if (idle.host) idle.host->WaitForEvents(0);
      if (deadlineGiven && MachineActivity(idle) != idle.activityAtLastWait) wait = 0;
      AdvanceClockTo(now + wait);
    } else if (idle.host) {
      idle.host->WaitForEvents(HostNsFor(wait));
    } else {
      std::this_thread::sleep_for(std::chrono::nanoseconds(HostNsFor(wait)));
    }
    idle.interruptsAtLastIdle = TheCpu().interruptsDelivered;
    // A program that waits where no interrupt can be taken (inside a handler,
    // or with the flag clear) spins: its time passes one event at a time,
    // and the interrupts those raise wait, as on the real machine.
    if (!InterruptsCanBeTaken()) RunNextDueEvent();
  }
  DeliveryPoint();
}

}  // namespace

void SetHostBridge(HostBridge* bridge) { TheIdle().host = bridge; }
void AddIdleHook(std::function<void()> hook) { TheIdle().idleHooks.push_back(std::move(hook)); }
void AddIdleDeadline(std::function<int64_t()> source) {
  TheIdle().deadlineSources.push_back(std::move(source));
}

void MachineIdle(int64_t maxWaitNs) { IdleOnce(WaitBound{maxWaitNs, kNoDeadline}); }

void MachineIdleToDeadline(int64_t deadlineNs) {
  // A deadline of no time at all is kept apart from none.
  IdleOnce(WaitBound{kNoDeadline, std::min(deadlineNs, kNoDeadline - 1)});
}

void IdleUntil(int64_t untilNs) {
  for (int64_t now = MachineNowNs(); now < untilNs; now = MachineNowNs()) {
    MachineIdle(untilNs - now);
    // An idle that could not move a manual clock (a deadline that keeps
    // saying now) does not keep the wait from ending.
    if (ClockIsManual() && MachineNowNs() == now) AdvanceClockTo(std::min(untilNs, NextEventNs()));
  }
}

void NoteArrival() { ++TheIdle().arrivals; }

}  // namespace pc
