#include "base/text_helpers.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kNibbleBits = 4;
constexpr int kWordNibbles = 4;
constexpr char kCaseDistance = 'a' - 'A';

}  // namespace

PString HexWord(uint16_t value) {
  PString text;
  for (int nibble = kWordNibbles - 1; nibble >= 0; --nibble) {
    text.push_back(kHexDigits[(value >> (nibble * kNibbleBits)) & 0xF]);
  }
  return text;
}

PString UpperText(const PString& text) {
  PString upper = text;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] >= 'a' && upper[i] <= 'z') upper[i] = char(upper[i] - kCaseDistance);
  }
  return upper;
}

bool InRange(uint16_t value, uint16_t low, uint16_t high) { return low <= value && value <= high; }
