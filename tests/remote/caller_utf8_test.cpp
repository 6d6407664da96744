// Callers whose terminals speak UTF-8 and callers whose terminals speak code
// page 437, one after another on one wall: the UTF-8 caller's line gets
// ",utf8", on a telnet network line and on standard input and output. The
// wall file keeps code page 437 whoever wrote it; each caller sees it in
// the terminal's own character set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/remote/charset_fixture.h"
#include "tests/remote/door_process.h"

namespace remotetest {
namespace {

constexpr int kNode = 1;
constexpr const char* kLastFrame =
    "============================================================================";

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
