// The Gregorian calendar's month lengths, for the DOS date services and the
// clock setting.
#pragma once

namespace pc {

bool IsLeapYear(int year);
// Days in month 1..12 of year.
int DaysInMonth(int year, int month);

}  // namespace pc
