// Small text helpers of the kit and the serial library: decimal digits,
// hexadecimal words, upper-casing and an unsigned range test.
#pragma once
#include <cstdint>

#include "base/pstring.h"

// 0 to 9.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Four characters, most significant nibble first.
PString HexWord(uint16_t value);
// A copy with a to z turned into A to Z; every other byte unchanged.
PString UpperText(const PString& text);
// low <= value <= high.
bool InRange(uint16_t value, uint16_t low, uint16_t high);
