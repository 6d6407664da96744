#include "pc/util/calendar.h"

namespace pc {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Years counted from March, so that the leap day ends a year, in eras of
// 400 years (146097 days) that repeat exactly.
int64_t DaysFromCivil(int year, int month, int day) {
  constexpr int64_t kYearsPerEra = 400;
  constexpr int64_t kDaysPerEra = 146097;
  constexpr int64_t kEpochShift = 719468;  // days from 0000-03-01 to 1970-01-01
  int64_t y = year - (month <= 2);
  int64_t era = (y >= 0 ? y : y - (kYearsPerEra - 1)) / kYearsPerEra;
  int64_t yoe = y - era * kYearsPerEra;
  int64_t mp = month > 2 ? month - 3 : month + 9;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * kDaysPerEra + doe - kEpochShift;
}

}  // namespace pc
