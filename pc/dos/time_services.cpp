// The DOS date and time, from the machine clock. Setting them moves an
// offset that DOS keeps over the machine clock; the BIOS tick count and the
// host's clock stay as they are.
#include "pc/core/clock.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/services.h"
#include "pc/util/calendar.h"

namespace pc {

namespace {

constexpr uint8_t kSetOk = 0x00;
constexpr uint8_t kSetInvalid = 0xFF;
constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2099;
constexpr int64_t kNsPerHundredth = kNsPerSecond / 100;
constexpr int64_t kNsPerMinute = 60 * kNsPerSecond;
constexpr int64_t kNsPerHour = 60 * kNsPerMinute;

int64_t DosNowNs() { return LocalTimeNs() + Dos().clockOffsetNs; }

int64_t DayStartNs(int64_t localNs) {
  int64_t day = localNs / kNsPerDay - (localNs % kNsPerDay < 0 ? 1 : 0);
  return day * kNsPerDay;
}

}  // namespace

void DosGetDate(Regs& regs) {
  LocalDateTime now = BreakDownLocal(DosNowNs());
  regs.cx = uint16_t(now.year);
  regs.set_dh(uint8_t(now.month));
  regs.set_dl(uint8_t(now.day));
  regs.set_al(uint8_t(now.weekday));
  SucceedCall(regs);
}

void DosGetTime(Regs& regs) {
  LocalDateTime now = BreakDownLocal(DosNowNs());
  regs.set_ch(uint8_t(now.hour));
  regs.set_cl(uint8_t(now.minute));
  regs.set_dh(uint8_t(now.second));
  regs.set_dl(uint8_t(now.hundredths));
  SucceedCall(regs);
}

void DosSetDate(Regs& regs) {
  int year = regs.cx, month = regs.dh(), day = regs.dl();
  if (year < kFirstDosYear || year > kLastDosYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    regs.set_al(kSetInvalid);
    return;
  }
  int64_t now = DosNowNs();
  int64_t timeOfDay = now - DayStartNs(now);
  int64_t wanted = DaysFromCivil(year, month, day) * kNsPerDay + timeOfDay;
  Dos().clockOffsetNs += wanted - now;
  regs.set_al(kSetOk);
}

void DosSetTime(Regs& regs) {
  int hour = regs.ch(), minute = regs.cl(), second = regs.dh(), hundredths = regs.dl();
  if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) {
    regs.set_al(kSetInvalid);
    return;
  }
  int64_t now = DosNowNs();
  int64_t wanted = DayStartNs(now) + hour * kNsPerHour + minute * kNsPerMinute +
                   second * kNsPerSecond + hundredths * kNsPerHundredth;
  Dos().clockOffsetNs += wanted - now;
  regs.set_al(kSetOk);
}

}  // namespace pc
