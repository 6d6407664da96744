#include "tests/support/utf8.h"

#include <cstddef>
#include <cstdint>

namespace testsupport {

bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    uint8_t b = uint8_t(s[i]);
    size_t length = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
    uint8_t second = length > 1 ? uint8_t(s[i + 1]) : 0;
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F) ||
        (b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F))
      return false;
    i += length;
  }
  return true;
}

}  // namespace testsupport
