// Whole numbers read from text that comes from outside: settings, command
// lines, tool arguments.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

// The whole of text as an integer in base 10 (or 16), with an optional
// leading '-', within low..high. Anything else, blanks and signs included,
// gives nothing.
std::optional<int64_t> ParseInteger(std::string_view text, int64_t low, int64_t high,
                                    int base = 10);

}  // namespace pc
