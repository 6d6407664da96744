#include "pc/core/clock.h"

#include <chrono>
#include <ctime>

#include "pc/core/machine.h"

namespace pc {

namespace {

int64_t HostSteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t HostLocalSeconds() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return int64_t(now) + local.tm_gmtoff;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

constexpr uint16_t kTickOffset = 0x006C;
constexpr uint16_t kMidnightFlagOffset = 0x0070;

}  // namespace

void ResetClock(Machine& m) {
  const ClockSettings& c = m.config.clock;
  m.manualNs = 0;
  m.hostStartNs = HostSteadyNs();
  int64_t startSeconds = c.startLocalSeconds >= 0 ? c.startLocalSeconds : HostLocalSeconds();
  m.startLocalNs = startSeconds * kNsPerSecond;
  m.lastTickDay = FloorDiv(m.startLocalNs, kNsPerDay);
  int64_t tod = m.startLocalNs - m.lastTickDay * kNsPerDay;
  uint32_t ticks = TicksForTimeOfDay(tod);
  uint8_t* bda = &m.memory.bytes[Linear(kBiosDataSegment, kTickOffset)];
  for (int i = 0; i < 4; ++i) bda[i] = (ticks >> (8 * i)) & 0xFF;
}

int64_t MachineNowNs() {
  Machine& m = TheMachine();
  if (m.config.clock.mode == ClockMode::kManual) return m.manualNs;
  int64_t elapsed = HostSteadyNs() - m.hostStartNs;
  double rate = m.config.clock.rate;
  return rate == 1.0 ? elapsed : int64_t(double(elapsed) * rate);
}

int64_t LocalTimeNs() { return TheMachine().startLocalNs + MachineNowNs(); }

void AdvanceClockNs(int64_t ns) {
  Machine& m = TheMachine();
  if (m.config.clock.mode == ClockMode::kManual && ns > 0) m.manualNs += ns;
}

bool ClockIsManual() { return TheMachine().config.clock.mode == ClockMode::kManual; }

uint32_t TicksForTimeOfDay(int64_t nsSinceMidnight) {
  __int128 t = (__int128(nsSinceMidnight) * kPitHz) / (__int128(65536) * kNsPerSecond);
  // 1573040 ticks are 86399.9 s: the last fraction of a day stays on the last tick.
  if (t >= kTicksPerDay) t = kTicksPerDay - 1;
  if (t < 0) t = 0;
  return uint32_t(t);
}

int64_t NextTickEdgeNs() {
  int64_t local = LocalTimeNs();
  int64_t day = FloorDiv(local, kNsPerDay);
  int64_t tod = local - day * kNsPerDay;
  uint32_t tick = TicksForTimeOfDay(tod);
  int64_t edge;
  if (tick + 1 >= kTicksPerDay) {
    edge = kNsPerDay;
  } else {
    __int128 e = (__int128(tick + 1) * 65536 * kNsPerSecond + kPitHz - 1) / kPitHz;
    edge = int64_t(e);
  }
  return MachineNowNs() + (edge - tod);
}

LocalDateTime BreakDownLocal(int64_t localNs) {
  int64_t days = FloorDiv(localNs, kNsPerDay);
  int64_t tod = localNs - days * kNsPerDay;
  // Civil from days (H. Hinnant's algorithm).
  int64_t z = days + 719468;
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t mo = mp < 10 ? mp + 3 : mp - 9;
  LocalDateTime r;
  r.year = int(y + (mo <= 2));
  r.month = int(mo);
  r.day = int(d);
  int64_t weekday = (days + 4) % 7;  // 1970-01-01 was a Thursday
  r.weekday = int(weekday < 0 ? weekday + 7 : weekday);
  int64_t secs = tod / kNsPerSecond;
  r.hour = int(secs / 3600);
  r.minute = int(secs / 60 % 60);
  r.second = int(secs % 60);
  r.hundredths = int(tod % kNsPerSecond / 10'000'000);
  return r;
}

void SyncBiosTick() {
  Machine& m = TheMachine();
  int64_t local = LocalTimeNs();
  int64_t day = FloorDiv(local, kNsPerDay);
  uint32_t ticks = TicksForTimeOfDay(local - day * kNsPerDay);
  uint8_t* bda = &m.memory.bytes[Linear(kBiosDataSegment, 0)];
  for (int i = 0; i < 4; ++i) bda[kTickOffset + i] = (ticks >> (8 * i)) & 0xFF;
  if (day > m.lastTickDay) {
    bda[kMidnightFlagOffset] = 1;
    m.lastTickDay = day;
  }
}

}  // namespace pc
