// TimeString and DateString read the clock through DOS, as every program on
// the machine sees it.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "console/format.h"
#include "pc/core/interrupts.h"
#include "pc/core/regs.h"

namespace {

constexpr uint8_t kDosGetDate = 0x2A;
constexpr uint8_t kDosGetTime = 0x2C;
constexpr int kNoonHour = 12;

constexpr size_t kShortDayNameLength = 3;

char UpperLetter(char style) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(style)));
}

}  // namespace

PString TimeString(char style) {
  pc::Regs regs;
  regs.set_ah(kDosGetTime);
  pc::MsDos(regs);
  int hour = regs.ch();
  PString minuteSecond = ':' + TwoDigits(regs.cl()) + ":" + TwoDigits(regs.dh());
  if (UpperLetter(style) != 'U') return IntToStr(hour, 0) + minuteSecond;
  if (hour > kNoonHour) return IntToStr(hour - kNoonHour, 2) + minuteSecond + " p.m.";
  return IntToStr(hour, 0) + minuteSecond + (hour == kNoonHour ? " p.m." : " a.m.");
}

PString DateString(char style) {
  pc::Regs regs;
  regs.set_ah(kDosGetDate);
  pc::MsDos(regs);
  int year = regs.cx;
  int month = regs.dh();
  int day = regs.dl();
  int weekday = regs.al();
  // DOS gives 1-12 and 0-6; anything else would index past the tables.
  std::string_view monthName = month >= 1 && month <= 12 ? MonthNames[month] : "";
  std::string_view dayName = weekday >= 0 && weekday <= 6 ? DayNames[weekday] : "";
  PString yearText = IntToStr(year, 0);
  // The short forms drop the century: the first two characters.
  std::string_view shortYear = yearText.view().substr(std::min<size_t>(2, yearText.size()));
  switch (UpperLetter(style)) {
    case 'L':
      return PString(dayName) + " " + monthName + " " + IntToStr(day, 0) + ", " + yearText;
    case 'M':
      return PString(dayName.substr(0, kShortDayNameLength)) + " " + yearText + "-" +
             TwoDigits(month) + "-" + TwoDigits(day);
    case 'U':
      return TwoDigits(month) + "/" + TwoDigits(day) + "/" + shortYear;
    default:
      return shortYear + ("-" + TwoDigits(month)) + "-" + TwoDigits(day);
  }
}
