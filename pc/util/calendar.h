// The Gregorian calendar: month lengths and day numbers, for the DOS date
// services, the clock setting and programs that count time across days.
#pragma once
#include <cstdint>

namespace pc {

bool IsLeapYear(int year);
// Days in month 1..12 of year.
int DaysInMonth(int year, int month);
// Days since 1970-01-01 of a civil date (proleptic Gregorian, so any year).
int64_t DaysFromCivil(int year, int month, int day);

}  // namespace pc
