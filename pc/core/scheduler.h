// Device events on the machine clock: character times, FIFO time-outs,
// guard times. Never sleeps; the idle loop waits until the next deadline.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "pc/core/current_part.h"

namespace pc {

using EventId = uint64_t;
constexpr int64_t kNoDeadline = INT64_MAX;

struct Scheduler {
  // Ordered by time, then by the order of scheduling.
  std::map<std::pair<int64_t, EventId>, std::function<void()>> events;
  std::map<EventId, int64_t> whenById;
  // Events the machine may run before the clock reaches their time, while
  // the program idles: what they do reaches the host only through a line
  // that holds it until its time (a paced transmitter's characters).
  std::set<EventId> aheadIds;
  EventId nextId = 1;
  // Events run so far (the idle point looks at the count: an event may have
  // brought what the program waits for).
  uint64_t eventsRun = 0;
};
// The current machine's events.
inline Scheduler& TheScheduler() { return Current<Scheduler>(); }

EventId ScheduleAt(int64_t whenNs, std::function<void()> action);
EventId ScheduleAfter(int64_t delayNs, std::function<void()> action);
void CancelEvent(EventId id);
// Runs every event whose time has come by the clock's reading, in time
// order, whether or not their interrupts can be taken (a device stepped on
// its own, as tests and fuzz targets do).
void RunDueEvents();
// Runs the earliest event whose time has come by the clock's reading; false
// when none is due.
bool RunNextDueEvent();
int64_t NextEventNs();

// Marks a waiting event as one that may run ahead of the clock (see
// Scheduler::aheadIds).
void LetEventRunAhead(EventId id);
// The earliest event that must wait for the clock, or kNoDeadline.
int64_t NextOnTimeEventNs();
// Runs the earliest event if it may run ahead and its time is at most
// limitNs, moving the machine's time on to it; false otherwise.
bool RunNextEventAhead(int64_t limitNs);

}  // namespace pc
