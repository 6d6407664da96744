// COPY joining files with "+", and DIR's order (/O) and attribute (/A)
// switches, as a DOS program reading the redirected output and the files
// sees them.
#include <string>
#include <vector>

#include "tests/command/command_fixture.h"

namespace commandtest {
namespace {

struct JoinCase {
  const char* command;
  const char* output;
  const char* target;  // the file made, as the drive names it
  std::string bytes;   // what it holds afterwards
};

TEST_F(CommandTest, CopyJoinsFilesWithPlus) {
  using namespace std::string_literals;
  // Joined as text, the default: each source up to its Ctrl-Z, one Ctrl-Z
  // behind the whole. With /B the bytes as they are.
  const JoinCase cases[] = {
      {"COPY A.TXT+B.TXT C.TXT", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", "C.TXT",
       "alpha\r\nbeta\r\n\x1A"s},
      {"COPY A.TXT + B.TXT C.TXT", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", "C.TXT",
       "alpha\r\nbeta\r\n\x1A"s},
      {"COPY /B A.TXT+C.BIN D.BIN", "A.TXT\r\nC.BIN\r\n        1 file(s) copied\r\n", "D.BIN",
       "alpha\r\n\x1Aold tail\x01\x1A\x02"s},
      // No target: the rest is appended to the first.
      {"COPY B.TXT+A.TXT", "B.TXT\r\nA.TXT\r\n        1 file(s) copied\r\n", "B.TXT",
       "beta\r\nalpha\r\n\x1A"s},
      {"COPY SUB\\*.TXT+B.TXT J.TXT", "SUB\\X.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n",
       "J.TXT", "xbeta\r\n\x1A"s},
      {"COPY A.TXT+B.TXT SUB", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n", "SUB/A.TXT",
       "alpha\r\nbeta\r\n\x1A"s},
      // A later source that is the target was emptied when the target was made.
      {"COPY A.TXT+B.TXT B.TXT",
       "A.TXT\r\nB.TXT\r\nContent of destination lost before copy\r\n        1 file(s) copied\r\n",
       "B.TXT", "alpha\r\n\x1A"s},
      {"COPY A.TXT+NOSUCH.TXT K.TXT", "A.TXT\r\n        1 file(s) copied\r\n", "K.TXT",
       "alpha\r\n\x1A"s},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.command);
    drive->PutFile("A.TXT", "alpha\r\n\x1Aold tail");
    drive->PutFile("B.TXT", "beta\r\n");
    drive->PutFile("C.BIN", "\x01\x1A\x02");
    drive->PutFolder("SUB");
    drive->PutFile("SUB/X.TXT", "x");
    EXPECT_EQ(RunC(c.command), c.output);
    EXPECT_EQ(drive->FileBytes(c.target).value_or("(none)"), c.bytes);
  }
  EXPECT_EQ(RunC("COPY NONE.TXT+NOTHING.TXT Z.TXT"),
            "File not found\r\n        0 file(s) copied\r\n");
  EXPECT_FALSE(drive->FileBytes("Z.TXT").has_value());
}

// 12-20-26, 12-21-26 and 12-22-26 as DOS stamps dates: (year-1980)<<9 |
// month<<5 | day; noon is 12<<11.
constexpr uint16_t kDec20 = (46 << 9) | (12 << 5) | 20;
constexpr uint16_t kDec21 = (46 << 9) | (12 << 5) | 21;
constexpr uint16_t kDec22 = (46 << 9) | (12 << 5) | 22;
constexpr uint16_t kNoon = 12 << 11;

// The name columns of a listing's entry lines, blanks behind cut off.
std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  size_t at = listing.find("\r\n\r\n");
  if (at == std::string::npos) return names;
  for (at += 4; at < listing.size();) {
    size_t end = listing.find("\r\n", at);
    std::string line = listing.substr(at, end - at);
    if (line.find("file(s)") != std::string::npos || end == std::string::npos) break;
    std::string name = line.substr(0, 12);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
    at = end + 2;
  }
  return names;
}

struct DirCase {
  const char* command;
  std::vector<std::string> names;
};

TEST_F(CommandTest, DirSortsWithOAndPicksWithA) {
  drive->PutFile("ZED.TXT", std::string(30, 'z'));
  drive->PutFile("ALPHA.DOC", std::string(10, 'a'));
  drive->PutFile("MID.BAS", std::string(20, 'm'));
  drive->PutFolder("SUB");
  Stamp("ZED.TXT", kDec20, kNoon);
  Stamp("MID.BAS", kDec21, kNoon);
  Stamp("ALPHA.DOC", kDec22, kNoon);
  dostest::DosWithName(0x4301, "MID.BAS", 0x01);  // read-only
  const DirCase cases[] = {
      {"DIR /ON", {"ALPHA    DOC", "MID      BAS", "SUB", "ZED      TXT"}},
      {"DIR /O-N", {"ZED      TXT", "SUB", "MID      BAS", "ALPHA    DOC"}},
      {"DIR /O", {"SUB", "ALPHA    DOC", "MID      BAS", "ZED      TXT"}},  // folders, then names
      {"DIR /O:GN", {"SUB", "ALPHA    DOC", "MID      BAS", "ZED      TXT"}},
      {"DIR /O-G-N", {"ZED      TXT", "MID      BAS", "ALPHA    DOC", "SUB"}},
      {"DIR /OE", {"SUB", "MID      BAS", "ALPHA    DOC", "ZED      TXT"}},
      {"DIR /O-E", {"ZED      TXT", "ALPHA    DOC", "MID      BAS", "SUB"}},
      {"DIR /OS /A-D", {"ALPHA    DOC", "MID      BAS", "ZED      TXT"}},
      {"DIR /O-S /A-D", {"ZED      TXT", "MID      BAS", "ALPHA    DOC"}},
      {"DIR /OD /A-D", {"ZED      TXT", "MID      BAS", "ALPHA    DOC"}},
      {"DIR /O-D /A-D", {"ALPHA    DOC", "MID      BAS", "ZED      TXT"}},
      {"DIR /AD", {"SUB"}},
      {"DIR /AR", {"MID      BAS"}},
      {"DIR /A-R /ON", {"ALPHA    DOC", "SUB", "ZED      TXT"}},
      {"DIR /AA /ON", {"ALPHA    DOC", "MID      BAS", "ZED      TXT"}},  // files have archive
      {"DIR /A /ON", {"ALPHA    DOC", "MID      BAS", "SUB", "ZED      TXT"}},
  };
  for (const DirCase& c : cases) {
    std::string listing = RunC(c.command);
    EXPECT_EQ(ListedNames(listing), c.names) << c.command << "\n" << listing;
  }
  // The count and bytes are of what is listed.
  EXPECT_NE(RunC("DIR /AR").find("        1 file(s)         20 bytes\r\n"), std::string::npos);
  EXPECT_NE(RunC("DIR /AH").find("\r\n\r\nFile not found\r\n"), std::string::npos);
  EXPECT_EQ(RunC("DIR /OX"), "Invalid switch - /OX\r\n");
  EXPECT_EQ(RunC("DIR /AQ"), "Invalid switch - /AQ\r\n");
}

}  // namespace
}  // namespace commandtest
