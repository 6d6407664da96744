// Scheduled events of a device that may be thrown away while they wait (a
// line unplugged, a port replaced): each event first checks that its
// device still exists. The scheduler itself is left alone in the
// destructor, since it may already be gone when the machine is torn down.
#pragma once
#include <functional>
#include <memory>

#include "pc/core/scheduler.h"

namespace pc {

class DeviceEvents {
 public:
  EventId At(int64_t whenNs, std::function<void()> action) {
    return ScheduleAt(whenNs, [alive = std::weak_ptr<char>(token_), a = std::move(action)] {
      if (!alive.expired()) a();
    });
  }
  EventId After(int64_t delayNs, std::function<void()> action);
  // The event may run ahead of the clock while the program idles: what it
  // does reaches the host only through a line that holds it until its time.
  void LetRunAhead(EventId id) { LetEventRunAhead(id); }
  // Cancels an event if it is still waiting, and clears the id.
  void Cancel(EventId& id) {
    if (id) CancelEvent(id);
    id = 0;
  }

 private:
  std::shared_ptr<char> token_ = std::make_shared<char>();
};

}  // namespace pc
