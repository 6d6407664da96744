#include "host/line_hold.h"

#include <algorithm>

#include "host/poller.h"
#include "pc/core/clock.h"

namespace host {

LineHold::LineHold(std::function<void()> onDue) : onDue_(std::move(onDue)) {
  timer_ = AddHostTimer([this] { return untilNs_ ? untilNs_ : kNoHostDeadline; },
                        [this] {
                          untilNs_ = 0;
                          onDue_();
                        });
}

LineHold::~LineHold() { RemoveHostTimer(timer_); }

void LineHold::NoteTaken() {
  int64_t ahead = pc::HostNsUntilMachineTime();
  if (ahead > 0) untilNs_ = std::max(untilNs_, HostNowNs() + ahead);
}

bool LineHold::Held() const { return untilNs_ != 0 && HostNowNs() < untilNs_; }

}  // namespace host
