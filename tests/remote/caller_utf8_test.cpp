// Callers whose terminals speak UTF-8 and callers whose terminals speak code
// page 437, one after another on one wall: the UTF-8 caller's line gets
// ",utf8", on a telnet network line and on standard input and output. The
// wall file keeps code page 437 whoever wrote it; each caller sees it in
// the terminal's own character set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/remote/door_process.h"
#include "wall/wall.h"

namespace remotetest {
namespace {

constexpr int kNode = 1;
constexpr const char* kLastFrame =
    "============================================================================";

// A wall line drawn with code page 437: a box corner, lines, an "e" acute
// (82h), a shade, a block: "┌──┐ café ░█".
const std::string kBoxLine = "\xDA\xC4\xC4\xBF caf\x82 \xB0\xDB";
const std::string kBoxLineUtf8 =
    "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9 \xE2\x96\x91\xE2\x96\x88";

// True when the text is well-formed UTF-8 (RFC 3629, section 4).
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

void WriteWall(const NodeFolder& folder, const std::string& lastLine) {
  std::ofstream out(folder.File(std::string(kWallFileName)), std::ios::binary);
  for (int i = 0; i < 9; ++i) out << DefaultWallLine() << "\r\n";
  out << lastLine << "\r\n";
}

struct Visit {
  std::string seen;  // what the caller's terminal got, telnet taken out
  int level = -1;
};

// One call on a telnet network line: waits for the prompt, types the line.
Visit OnNetworkLine(const NodeFolder& folder, const std::string& line, const std::string& typed) {
  TcpPair pair = LoopbackPair();
  std::vector<std::string> env = {"PCEXPRESS=" + folder.path.string(), "VPC_COM1=" + line,
                                  "VPC_SCREEN=none", "VPC_CLOCK=1996-12-21T12:00:00"};
  DoorChild door = StartDoorProcess(folder, {"-N1"}, env, pair.door);
  close(pair.door);
  CallerScreen screen(pair.caller);
  Visit visit;
  if (screen.WaitFor(kLastFrame) && screen.WaitFor(">")) screen.Send(typed + "\r");
  visit.level = WaitForExit(door);
  screen.WaitForClose();
  visit.seen = screen.seen();
  close(pair.caller);
  return visit;
}

// One call on standard input and output.
Visit OnStdio(const NodeFolder& folder, const std::string& line, const std::string& typed) {
  int toDoor[2], fromDoor[2];
  Visit visit;
  if (pipe2(toDoor, O_CLOEXEC) != 0 || pipe2(fromDoor, O_CLOEXEC) != 0) return visit;
  std::vector<std::string> env = {"PCEXPRESS=" + folder.path.string(), "VPC_COM1=" + line,
                                  "VPC_SCREEN=none", "VPC_CLOCK=1996-12-21T12:00:00"};
  DoorChild door = StartDoorProcess(folder, {"-N1"}, env, -1, toDoor[0], fromDoor[1]);
  close(toDoor[0]);
  close(fromDoor[1]);
  CallerScreen screen(fromDoor[0]);
  std::string keys = typed + "\r";
  if (screen.WaitFor(kLastFrame) && screen.WaitFor(">")) {
    EXPECT_EQ(write(toDoor[1], keys.data(), keys.size()), ssize_t(keys.size()));
  }
  visit.level = WaitForExit(door);
  close(toDoor[1]);
  screen.WaitForClose();
  visit.seen = screen.seen();
  close(fromDoor[0]);
  return visit;
}

TEST(CallerUtf8, OneWallForUtf8AndCodePage437Callers) {
  NodeFolder folder;
  folder.WriteBbsFiles({kNode, "Ute Eight", 30, false});
  WriteWall(folder, kBoxLine);

  // A UTF-8 caller over telnet sees the box drawing as UTF-8 and types an
  // "e" acute and a box line in UTF-8.
  Visit first = OnNetworkLine(folder, "fd:3,utf8", "caf\xC3\xA9 \xE2\x94\x80");
  ASSERT_EQ(first.level, 0) << first.seen;
  EXPECT_TRUE(ValidUtf8(first.seen));
  EXPECT_NE(first.seen.find(kBoxLineUtf8), std::string::npos);
  EXPECT_NE(first.seen.find("caf\xC3\xA9 \xE2\x94\x80"), std::string::npos) << "the echo";
  EXPECT_EQ(first.seen.find("\x82"), std::string::npos);
  EXPECT_EQ(folder.LastWallLine(), "caf\x82 \xC4");  // stored in code page 437

  // A code page 437 caller gets the same bytes as they are in the file.
  folder.WriteBbsFiles({kNode, "Pat Pc", 30, false});
  Visit second = OnNetworkLine(folder, "fd:3", "na\x8Bve \xB3");
  ASSERT_EQ(second.level, 0) << second.seen;
  EXPECT_NE(second.seen.find(kBoxLine), std::string::npos);
  EXPECT_NE(second.seen.find("caf\x82 \xC4"), std::string::npos);
  EXPECT_EQ(folder.LastWallLine(), "na\x8Bve \xB3");

  // A UTF-8 caller on standard input and output sees both callers' lines
  // and the drawn one as UTF-8; what does not fit the code page is "?".
  folder.WriteBbsFiles({kNode, "Ute Eight", 30, false});
  Visit third = OnStdio(folder, "stdio,utf8", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
  ASSERT_EQ(third.level, 0) << third.seen;
  EXPECT_TRUE(ValidUtf8(third.seen));
  EXPECT_NE(third.seen.find(kBoxLineUtf8), std::string::npos);
  EXPECT_NE(third.seen.find("caf\xC3\xA9 \xE2\x94\x80"), std::string::npos);
  EXPECT_NE(third.seen.find("na\xC3\xAFve \xE2\x94\x82"), std::string::npos);
  EXPECT_NE(third.seen.find("\x1b[2J\x1b[H"), std::string::npos) << "sequences as they are";
  EXPECT_EQ(folder.LastWallLine(), "\x82t\x82 ?");

  std::vector<std::string> lines = folder.WallLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[6], kBoxLine);
}

}  // namespace
}  // namespace remotetest
