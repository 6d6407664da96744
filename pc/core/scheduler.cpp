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
}

void RunDueEvents() {
  Scheduler& s = TheScheduler();
  if (s.events.empty()) return;
  int64_t now = ClockReadingNs();
  // An action may schedule or cancel events: take each one out before it runs.
  while (!s.events.empty() && s.events.begin()->first.first <= now) {
    auto node = s.events.extract(s.events.begin());
    s.whenById.erase(node.key().second);
    ++s.eventsRun;
    node.mapped()();
  }
}

bool RunNextDueEvent() {
  Scheduler& s = TheScheduler();
  if (s.events.empty() || s.events.begin()->first.first > ClockReadingNs()) return false;
  auto node = s.events.extract(s.events.begin());
  s.whenById.erase(node.key().second);
  ++s.eventsRun;
  node.mapped()();
  return true;
}

int64_t NextEventNs() {
  Scheduler& s = TheScheduler();
  return s.events.empty() ? kNoDeadline : s.events.begin()->first.first;
}

}  // namespace pc
