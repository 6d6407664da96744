#include "pc/core/clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "pc/core/scheduler.h"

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

}  // namespace

void StartClock(ClockState& clock, const ClockSettings& settings) {
  clock.settings = settings;
  clock.manualNs = 0;
  clock.aheadNs = 0;
  clock.hostStartNs = HostSteadyNs();
  int64_t startSeconds =
      settings.startLocalSeconds >= 0 ? settings.startLocalSeconds : HostLocalSeconds();
  clock.startLocalNs = startSeconds * kNsPerSecond;
}

int64_t ClockReadingNs() {
  const ClockState& c = TheClock();
  if (c.settings.mode == ClockMode::kManual) return c.manualNs;
  int64_t elapsed = HostSteadyNs() - c.hostStartNs;
  double rate = c.settings.rate;
  return rate == 1.0 ? elapsed : int64_t(double(elapsed) * rate);
}

int64_t MachineNowNs() {
  return std::max(TheClock().aheadNs, std::min(ClockReadingNs(), NextEventNs()));
}

void RunClockAheadTo(int64_t ns) {
  ClockState& c = TheClock();
  c.aheadNs = std::max(c.aheadNs, ns);
}

int64_t HostNsUntilMachineTime() {
  const ClockState& c = TheClock();
  // A line asks after every byte it takes: a machine that never ran ahead
  // (an unpaced line) is not ahead, without a look at the clock.
  if (c.settings.mode == ClockMode::kManual || c.aheadNs == 0) return 0;
  int64_t lead = c.aheadNs - ClockReadingNs();
  if (lead <= 0) return 0;
  double rate = c.settings.rate;
  return rate == 1.0 ? lead : int64_t(double(lead) / (rate > 0 ? rate : 1.0));
}

int64_t LocalTimeNs() { return TheClock().startLocalNs + MachineNowNs(); }

void MoveLocalTimeOn(int64_t ns) {
  if (ns > 0) TheClock().startLocalNs += ns;
}

int64_t MachineNsAtLocal(int64_t localNs) { return localNs - TheClock().startLocalNs; }

void AdvanceClockNs(int64_t ns) {
  ClockState& c = TheClock();
  if (c.settings.mode == ClockMode::kManual && ns > 0) c.manualNs += ns;
}

void AdvanceClockTo(int64_t ns) {
  int64_t reading = ClockReadingNs();
  if (ns > reading) AdvanceClockNs(ns - reading);
}

bool ClockIsManual() { return TheClock().settings.mode == ClockMode::kManual; }

int64_t LocalDayOf(int64_t localNs) { return FloorDiv(localNs, kNsPerDay); }

LocalDateTime BreakDownLocal(int64_t localNs) {
  int64_t days = LocalDayOf(localNs);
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

}  // namespace pc
