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

}  // namespace remotetest
