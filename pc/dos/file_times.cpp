#include "pc/dos/file_times.h"

namespace pc {

namespace {

constexpr int kDosEpochYear = 1980;
constexpr int kTmEpochYear = 1900;
constexpr int kMaxDosYear = kDosEpochYear + 127;
constexpr int kHourShift = 11;
constexpr int kMinuteShift = 5;
constexpr uint16_t kMinuteMask = 0x3F;
constexpr uint16_t kTwoSecondMask = 0x1F;
constexpr int kYearShift = 9;
constexpr int kMonthShift = 5;
constexpr uint16_t kMonthMask = 0x0F;
constexpr uint16_t kDayMask = 0x1F;

uint16_t PackDate(int year, int month, int day) {
  return uint16_t(((year - kDosEpochYear) << kYearShift) | (month << kMonthShift) | day);
}

}  // namespace

DosStamp DosStampOf(time_t hostTime) {
  struct tm t;
  localtime_r(&hostTime, &t);
  int year = t.tm_year + kTmEpochYear;
  // DOS has no date before 1980: such files show its first day.
  if (year < kDosEpochYear) return DosStamp{0, PackDate(kDosEpochYear, 1, 1)};
  if (year > kMaxDosYear) year = kMaxDosYear;
  DosStamp s;
  s.time = uint16_t((t.tm_hour << kHourShift) | (t.tm_min << kMinuteShift) | (t.tm_sec / 2));
  s.date = PackDate(year, t.tm_mon + 1, t.tm_mday);
  return s;
}

time_t HostTimeOf(DosStamp stamp) {
  struct tm t = {};
  t.tm_year = (stamp.date >> kYearShift) + kDosEpochYear - kTmEpochYear;
  t.tm_mon = ((stamp.date >> kMonthShift) & kMonthMask) - 1;
  t.tm_mday = stamp.date & kDayMask;
  t.tm_hour = stamp.time >> kHourShift;
  t.tm_min = (stamp.time >> kMinuteShift) & kMinuteMask;
  t.tm_sec = (stamp.time & kTwoSecondMask) * 2;
  t.tm_isdst = -1;
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 ||
      t.tm_min > 59 || t.tm_sec > 59) {
    return -1;
  }
  return mktime(&t);
}

}  // namespace pc
