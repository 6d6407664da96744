#include "host/clock_setting.h"

#include <charconv>
#include <cmath>

#include "pc/util/calendar.h"

namespace host {

namespace {

constexpr char kRealClock[] = "real";
constexpr std::string_view kRateMark = ",x";
constexpr std::string_view kManualMark = ",manual";
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerDay = 86400;

// Reads exactly `digits` decimal digits at pos.
bool ReadDigits(std::string_view text, size_t& pos, size_t digits, int& out) {
  if (pos + digits > text.size()) return false;
  int value = 0;
  for (size_t i = 0; i < digits; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += digits;
  out = value;
  return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

std::string ParseRate(std::string_view text, double& rate) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, rate);
  if (error != std::errc() || end != last || text.empty() || !std::isfinite(rate)) {
    return "the speed after ',x' must be a number, as in ',x2' or ',x0.5'";
  }
  if (rate <= 0 || rate > kMaxClockRate) {
    return "the speed after ',x' must be greater than 0 and at most 100000";
  }
  return {};
}

}  // namespace

std::string ParseClockSetting(std::string_view value, pc::ClockSettings& clock) {
  if (value == kRealClock) {
    clock = pc::ClockSettings{};
    return {};
  }
  static const std::string kFormat =
      "expected 'real' or a start time YYYY-MM-DDTHH:MM:SS, optionally followed by ',xF' or "
      "',manual'";
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  size_t pos = 0;
  if (!ReadDigits(value, pos, 4, year) || !Expect(value, pos, '-') ||
      !ReadDigits(value, pos, 2, month) || !Expect(value, pos, '-') ||
      !ReadDigits(value, pos, 2, day) || !Expect(value, pos, 'T') ||
      !ReadDigits(value, pos, 2, hour) || !Expect(value, pos, ':') ||
      !ReadDigits(value, pos, 2, minute) || !Expect(value, pos, ':') ||
      !ReadDigits(value, pos, 2, second)) {
    return kFormat;
  }
  double rate = 1.0;
  pc::ClockMode mode = pc::ClockMode::kReal;
  std::string_view rest = value.substr(pos);
  if (rest == kManualMark) {
    mode = pc::ClockMode::kManual;
  } else if (!rest.empty()) {
    if (rest.substr(0, kRateMark.size()) != kRateMark) return kFormat;
    std::string error = ParseRate(rest.substr(kRateMark.size()), rate);
    if (!error.empty()) return error;
  }
  if (year < kFirstClockYear || year > kLastClockYear) return "the year must be 1980 to 2099";
  if (month < 1 || month > 12) return "no such month";
  if (day < 1 || day > pc::DaysInMonth(year, month)) return "no such day in that month";
  if (hour > 23 || minute > 59 || second > 59) return "no such time of day";
  clock.mode = mode;
  clock.rate = rate;
  clock.startLocalSeconds = pc::DaysFromCivil(year, month, day) * kSecondsPerDay +
                            hour * kSecondsPerHour + minute * kSecondsPerMinute + second;
  return {};
}

}  // namespace host
