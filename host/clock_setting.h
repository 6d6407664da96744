// VPC_CLOCK: "real" (the host's local time, at its own pace) or a start time
// "YYYY-MM-DDTHH:MM:SS", optionally followed by ",xF" for a clock that runs
// F times as fast as real time, or by ",manual" for a clock that moves only
// while the program waits, each wait passing at once (scripted runs whose
// times are the same on any host).
#pragma once
#include <string>
#include <string_view>

#include "pc/core/clock.h"

namespace host {

// Empty on success; otherwise what is wrong with the value.
std::string ParseClockSetting(std::string_view value, pc::ClockSettings& clock);

// The years the DOS date functions accept.
constexpr int kFirstClockYear = 1980;
constexpr int kLastClockYear = 2099;
constexpr double kMaxClockRate = 100000.0;

}  // namespace host
