#include "tests/remote/charset_fixture.h"

#include <cstdint>
#include <fstream>

#include "wall/wall.h"

namespace remotetest {

const std::string kBoxLine = "\xDA\xC4\xC4\xBF caf\x82 \xB0\xDB";
const std::string kBoxLineUtf8 =
    "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x88";

void WriteWall(const NodeFolder& folder, const std::string& lastLine) {
  std::ofstream out(folder.File(std::string(kWallFileName)), std::ios::binary);
  for (int i = 0; i < 9; ++i) out << DefaultWallLine() << "\r\n";
  out << lastLine << "\r\n";
}

bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    uint8_t b = uint8_t(s[i]);
    size_t length = 0;
    if (b < 0x80)
      length = 1;
    else if (b >= 0xC2 && b <= 0xDF)
      length = 2;
    else if (b >= 0xE0 && b <= 0xEF)
      length = 3;
    else if (b >= 0xF0 && b <= 0xF4)
      length = 4;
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

}  // namespace remotetest
