// DOS's packed file time (hours 11-15, minutes 5-10, two-second units 0-4)
// and date (years since 1980 9-15, month 5-8, day 0-4), from and to host
// file times in the host's local time.
#pragma once
#include <cstdint>
#include <ctime>

namespace pc {

struct DosStamp {
  uint16_t time = 0;
  uint16_t date = 0;
};

DosStamp DosStampOf(time_t hostTime);
// The host time of a stamp; -1 for a date or time that cannot be.
time_t HostTimeOf(DosStamp stamp);

}  // namespace pc
