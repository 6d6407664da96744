#include "pc/util/parse_integer.h"

#include <charconv>

namespace pc {

std::optional<int64_t> ParseInteger(std::string_view text, int64_t low, int64_t high, int base) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace pc
