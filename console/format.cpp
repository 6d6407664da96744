#include "console/format.h"

#include <charconv>
#include <string_view>

namespace {

constexpr char kBlank = ' ';

// A text of width copies of fill.
PString FillText(uint8_t width, char fill) {
  PString result;
  for (uint8_t i = 0; i < width; ++i) result.push_back(fill);
  return result;
}

// Lays piece over text from 0-based position at; text is long enough.
void LayOver(PString& text, size_t at, std::string_view piece) {
  for (size_t i = 0; i < piece.size(); ++i) text[at + i] = piece[i];
}

}  // namespace

int16_t StrToInt(const PString& text) {
  std::string_view rest = text.view();
  while (!rest.empty() && rest.front() == kBlank) rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return 0;
  int32_t magnitude = 0;
  for (char ch : rest) {
    if (ch < '0' || ch > '9') return 0;
    magnitude = magnitude * 10 + (ch - '0');
    if (magnitude > 32768) return 0;
  }
  int32_t value = negative ? -magnitude : magnitude;
  if (value > INT16_MAX) return 0;
  return static_cast<int16_t>(value);
}

PString IntToStr(int32_t value, uint8_t width) {
  char digits[12];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  std::string_view number(digits, static_cast<size_t>(end - digits));
  PString result;
  for (size_t i = number.size(); i < width; ++i) result.push_back(kBlank);
  result.Append(number);
  return result;
}

PString PadRight(const PString& text, uint8_t width, char fill) {
  PString result = FillText(width, fill);
  LayOver(result, 0, text.view().substr(0, width));
  return result;
}

PString CentreText(const PString& text, uint8_t width, char fill) {
  PString result = FillText(width, fill);
  size_t length = text.size();
  if (length <= width) {
    LayOver(result, (width - length) / 2, text.view());
  } else {
    LayOver(result, 0, text.view().substr((length - width) / 2, width));
  }
  return result;
}

PString LeftText(const PString& text, uint8_t n) { return PString(text.view().substr(0, n)); }

PString UpperCase(const PString& text) {
  PString result = text;
  for (size_t i = 0; i < result.size(); ++i) {
    if (result[i] >= 'a' && result[i] <= 'z') result[i] = static_cast<char>(result[i] - 'a' + 'A');
  }
  return result;
}

PString TwoDigits(uint16_t n) {
  PString result = IntToStr(n, 0);
  if (result.size() == 1) return '0' + result;
  return result;
}
