#include "base/timers.h"

#include <algorithm>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

uint16_t loopsPerMs = 0;

namespace {

constexpr pc::FarPtr kBiosTickCount{pc::kBiosDataSegment, 0x006C};
constexpr uint8_t kBiosSystemServices = 0x15;
constexpr uint8_t kBiosWait = 0x86;  // int 15h AH: wait CX:DX microseconds
constexpr uint32_t kMicrosecondsPerMs = 1000;
constexpr uint32_t kCalibrationPassLimit = 0xFFFFFFFF;

pc::FarPtr tickSource = kBiosTickCount;

uint8_t TickLowByte() { return pc::PeekByte(tickSource.segment, tickSource.offset); }

// One polling pass per decrement, until the byte differs from the one taken
// or the counter would pass below zero; returns the passes made.
uint32_t CountPassesUntilChange(pc::FarPtr watched, uint8_t taken, uint32_t passLimit) {
  uint32_t counter = passLimit;
  while (counter > 0) {
    --counter;
    if (pc::PeekByte(watched.segment, watched.offset) != taken) break;
  }
  return passLimit - counter;
}

void CalibrateDelay() {
  pc::EnableInterrupts();
  uint8_t first = TickLowByte();
  while (TickLowByte() == first) {
  }
  uint32_t passes = CountPassesUntilChange(tickSource, TickLowByte(), kCalibrationPassLimit);
  uint32_t perMs = (passes + kCalibrationMsPerTick / 2) / kCalibrationMsPerTick;
  // A machine that spins more than 16 bits' worth per millisecond is capped
  // rather than wrapped: a too short pause beats a nearly endless one.
  loopsPerMs = uint16_t(std::min<uint32_t>(perMs, UINT16_MAX));
}

}  // namespace

int32_t ReadTickCount() {
  // The machine's count is read as one value; a real timer interrupt between
  // two halves cannot split it here.
  return int32_t(pc::PeekDword(tickSource.segment, tickSource.offset));
}

int32_t TicksToSeconds(int32_t ticks) {
  return (ticks + 9) * kTickRateDenominator / kTickRateNumerator;
}

int32_t SecondsToTicks(int32_t seconds) {
  return seconds * kTickRateNumerator / kTickRateDenominator;
}

void SetTimerTicks(TickTimer& timer, int32_t ticks) {
  ticks = std::min(ticks, TicksPerDay);
  timer.startTick = ReadTickCount();
  timer.expiryTick = timer.startTick + ticks;
}

void SetTimerSeconds(TickTimer& timer, int32_t seconds) {
  SetTimerTicks(timer, SecondsToTicks(seconds));
}

bool TimerExpired(TickTimer timer) {
  int32_t now = ReadTickCount();
  if (now > timer.expiryTick) return true;
  if (now >= timer.startTick) return false;
  // The count went back to 0 at midnight since the timer was armed.
  return now + TicksPerDay > timer.expiryTick;
}

int32_t ElapsedTicks(TickTimer timer) {
  int32_t now = ReadTickCount();
  if (now >= timer.startTick) return now - timer.startTick;
  return TicksPerDay - timer.startTick + now;
}

int32_t ElapsedSeconds(TickTimer timer) { return TicksToSeconds(ElapsedTicks(timer)); }

int32_t TicksUntilElapsedSeconds(TickTimer timer, int32_t seconds) {
  constexpr int32_t kRoundingTicks = 9;  // as in TicksToSeconds
  int32_t needed =
      (seconds * kTickRateNumerator + kTickRateDenominator - 1) / kTickRateDenominator -
      kRoundingTicks;
  return std::max(needed - ElapsedTicks(timer), 0);
}

void DelayTicks(int32_t ticks) {
  if (ticks <= 0) return;
  TickTimer timer;
  SetTimerTicks(timer, std::min(ticks, TicksPerDay));
  while (!TimerExpired(timer)) {
  }
}

void DelayMs(uint16_t ms) {
  if (ms == 0) return;
  // The BIOS's timed wait is finer than a calibrated loop and costs no CPU:
  // it waits with interrupts running while a multitasker or the host idles.
  uint32_t us = uint32_t(ms) * kMicrosecondsPerMs;
  pc::Regs regs;
  regs.set_ah(kBiosWait);
  regs.cx = uint16_t(us >> 16);
  regs.dx = uint16_t(us & 0xFFFF);
  pc::CallInterrupt(kBiosSystemServices, regs);
}

void InitTimers() {
  tickSource = kBiosTickCount;
  CalibrateDelay();
}
