#include "doorkit/input/time_left.h"

#include <algorithm>
#include <limits>

#include "base/timers.h"
#include "doorkit/session.h"
#include "pc/core/interrupts.h"
#include "pc/util/calendar.h"

namespace {

constexpr uint8_t kDosGetDate = 0x2A;
constexpr uint8_t kDosGetTime = 0x2C;
constexpr int64_t kMinutesPerHour = 60;
constexpr int64_t kMinutesPerDay = 24 * kMinutesPerHour;
constexpr int32_t kHundredthsPerMinute = 6000;
constexpr int32_t kHundredthsPerSecond = 100;

struct DosDate {
  uint16_t year = 0;
  uint8_t month = 0, day = 0;
  bool operator==(const DosDate&) const = default;
};
struct DosTime {
  uint8_t hour = 0, minute = 0;
};

DosDate ReadDosDate() {
  pc::Regs regs;
  regs.set_ah(kDosGetDate);
  pc::MsDos(regs);
  return {regs.cx, regs.dh(), regs.dl()};
}

DosTime ReadDosTime() {
  pc::Regs regs;
  regs.set_ah(kDosGetTime);
  pc::MsDos(regs);
  return {regs.ch(), regs.cl()};
}

// Date and time are two calls: when midnight falls between them the date
// read after the time is the new day's, and the time is read again in it.
void ReadDosClock(DosDate& date, DosTime& time) {
  date = ReadDosDate();
  time = ReadDosTime();
  DosDate after = ReadDosDate();
  if (after == date) return;
  date = after;
  time = ReadDosTime();
}

// Minutes since 1970-01-01 00:00 of a clock reading.
int64_t MinuteNumber(int year, int month, int day, int hour, int minute) {
  return pc::DaysFromCivil(year, month, day) * kMinutesPerDay + hour * kMinutesPerHour + minute;
}

}  // namespace

void NoteStartTime() {
  DosDate date;
  DosTime time;
  ReadDosClock(date, time);
  DoorSession.startYear = date.year;
  DoorSession.startMonth = date.month;
  DoorSession.startDay = date.day;
  DoorSession.startHour = time.hour;
  DoorSession.startMinute = time.minute;
}

int16_t TimeLeft() {
  DosDate date;
  DosTime time;
  ReadDosClock(date, time);
  int64_t minutesGone =
      MinuteNumber(date.year, date.month, date.day, time.hour, time.minute) -
      MinuteNumber(DoorSession.startYear, DoorSession.startMonth, DoorSession.startDay,
                   DoorSession.startHour, DoorSession.startMinute);
  // Weeks under -T, or a limit the sysop raised far, stay at the end of the
  // range instead of wrapping round to its other end.
  int64_t left =
      std::clamp<int64_t>(DoorSession.timeLimit - minutesGone, std::numeric_limits<int16_t>::min(),
                          std::numeric_limits<int16_t>::max());
  return static_cast<int16_t>(left);
}

int32_t TicksToNextMinute() {
  pc::Regs regs;
  regs.set_ah(kDosGetTime);
  pc::MsDos(regs);
  int32_t left = kHundredthsPerMinute - regs.dh() * kHundredthsPerSecond - regs.dl();
  // Ticks per hundredth: 1675 / 9200, rounded up.
  int32_t perHundredths = kTickRateDenominator * kHundredthsPerSecond;
  return (left * kTickRateNumerator + perHundredths - 1) / perHundredths + 1;
}
