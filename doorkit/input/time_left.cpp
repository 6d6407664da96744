#include "doorkit/input/key_wait.h"
#include "doorkit/session.h"
#include "pc/core/interrupts.h"

namespace {
constexpr uint8_t kDosGetTime = 0x2C;
constexpr int kLastHour = 23;
constexpr int kMinutesPerHour = 60;
}  // namespace

int16_t TimeLeft() {
  pc::Regs regs;
  regs.set_ah(kDosGetTime);
  pc::MsDos(regs);
  int32_t hour = regs.ch();
  int32_t minute = regs.cl();
  // Only a start in the last hour of the day is carried across midnight.
  if (DoorSession.startHour == kLastHour && hour == 0) hour = 24;
  int32_t left = DoorSession.timeLimit + int32_t(DoorSession.startMinute) - minute -
                 (hour - int32_t(DoorSession.startHour)) * kMinutesPerHour;
  return static_cast<int16_t>(left);
}
