#include "pc/serial/device_events.h"

#include "pc/core/clock.h"

namespace pc {

EventId DeviceEvents::After(int64_t delayNs, std::function<void()> action) {
  return At(MachineNowNs() + delayNs, std::move(action));
}

}  // namespace pc
