#include "pc/core/scheduler.h"

#include <map>

#include "pc/core/clock.h"
#include "pc/core/machine.h"

namespace pc {

namespace {

struct SchedulerState : MachinePart {
  // Ordered by time, then by the order of scheduling.
  std::map<std::pair<int64_t, EventId>, std::function<void()>> events;
  std::map<EventId, int64_t> whenById;
  EventId nextId = 1;
};

SchedulerState& State() {
  SchedulerState* s = FindMachinePart<SchedulerState>();
  if (!s) s = &InstallMachinePart(std::make_unique<SchedulerState>());
  return *s;
}

}  // namespace

EventId ScheduleAt(int64_t whenNs, std::function<void()> action) {
  SchedulerState& s = State();
  EventId id = s.nextId++;
  s.events.emplace(std::make_pair(whenNs, id), std::move(action));
  s.whenById[id] = whenNs;
  return id;
}

EventId ScheduleAfter(int64_t delayNs, std::function<void()> action) {
  return ScheduleAt(MachineNowNs() + delayNs, std::move(action));
}

void CancelEvent(EventId id) {
  SchedulerState& s = State();
  auto it = s.whenById.find(id);
  if (it == s.whenById.end()) return;
  s.events.erase(std::make_pair(it->second, id));
  s.whenById.erase(it);
}

void RunDueEvents() {
  SchedulerState& s = State();
  if (s.events.empty()) return;
  int64_t now = MachineNowNs();
  // An action may schedule or cancel events: take each one out before it runs.
  while (!s.events.empty() && s.events.begin()->first.first <= now) {
    auto node = s.events.extract(s.events.begin());
    s.whenById.erase(node.key().second);
    node.mapped()();
  }
}

bool RunNextDueEvent() {
  SchedulerState& s = State();
  if (s.events.empty() || s.events.begin()->first.first > MachineNowNs()) return false;
  auto node = s.events.extract(s.events.begin());
  s.whenById.erase(node.key().second);
  node.mapped()();
  return true;
}

int64_t NextEventNs() {
  SchedulerState& s = State();
  return s.events.empty() ? kNoDeadline : s.events.begin()->first.first;
}

}  // namespace pc
