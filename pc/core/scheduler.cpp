#include "pc/core/scheduler.h"

#include "pc/core/clock.h"

namespace pc {

EventId ScheduleAt(int64_t whenNs, std::function<void()> action) {
  Scheduler& s = TheScheduler();
  EventId id = s.nextId++;
  s.events.emplace(std::make_pair(whenNs, id), std::move(action));
  s.whenById[id] = whenNs;
  return id;
}

EventId ScheduleAfter(int64_t delayNs, std::function<void()> action) {
  return ScheduleAt(MachineNowNs() + delayNs, std::move(action));
}

void CancelEvent(EventId id) {
  Scheduler& s = TheScheduler();
  auto it = s.whenById.find(id);
  if (it == s.whenById.end()) return;
  s.events.erase(std::make_pair(it->second, id));
  s.whenById.erase(it);
  s.aheadIds.erase(id);
}

namespace {
// Takes the earliest event out and runs it.
void RunFirst(Scheduler& s) {
  auto node = s.events.extract(s.events.begin());
  EventId id = node.key().second;
  s.whenById.erase(id);
  s.aheadIds.erase(id);
  ++s.eventsRun;
  node.mapped()();
}
}  // namespace

void RunDueEvents() {
  Scheduler& s = TheScheduler();
  if (s.events.empty()) return;
  int64_t now = ClockReadingNs();
  // An action may schedule or cancel events: take each one out before it runs.
  while (!s.events.empty() && s.events.begin()->first.first <= now) RunFirst(s);
}

bool RunNextDueEvent() {
  Scheduler& s = TheScheduler();
  if (s.events.empty() || s.events.begin()->first.first > ClockReadingNs()) return false;
  RunFirst(s);
  return true;
}

void LetEventRunAhead(EventId id) {
  Scheduler& s = TheScheduler();
  if (s.whenById.count(id)) s.aheadIds.insert(id);
}

int64_t NextOnTimeEventNs() {
  const Scheduler& s = TheScheduler();
  for (const auto& [key, action] : s.events)
    if (!s.aheadIds.count(key.second)) return key.first;
  return kNoDeadline;
}

bool RunNextEventAhead(int64_t limitNs) {
  Scheduler& s = TheScheduler();
  if (s.events.empty()) return false;
  auto [whenNs, id] = s.events.begin()->first;
  if (whenNs > limitNs || !s.aheadIds.count(id)) return false;
  RunClockAheadTo(whenNs);
  RunFirst(s);
  return true;
}

int64_t NextEventNs() {
  Scheduler& s = TheScheduler();
  return s.events.empty() ? kNoDeadline : s.events.begin()->first.first;
}

}  // namespace pc
