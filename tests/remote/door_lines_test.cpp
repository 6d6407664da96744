// The door on the other kinds of line (a pty as a serial device, standard
// input and output through pipes), and the ends a BBS sees when the port
// cannot be used.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/remote/door_process.h"
#include "tests/support/files.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

constexpr int kNode = 2;

std::vector<std::string> BaseSettings(const NodeFolder& folder) {
  return {"PCEXPRESS=" + folder.path.string(), "VPC_CLOCK=1996-12-21T12:00:00"};
}

using testsupport::ReadFile;

// With either driver: the FOSSIL serves the same lines.
TEST(DoorLines, PtyAsTheSerialDevice) {
  for (bool fossil : {false, true}) {
    NodeFolder folder;
    folder.WriteBbsFiles({kNode, "Pat Pty", 30, fossil});
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::vector<std::string> env = BaseSettings(folder);
    env.push_back("VPC_COM1=tty:" + std::string(ptsname(master)));
    env.push_back("VPC_SCREEN=none");
    if (fossil) env.push_back("VPC_FOSSIL=on");
    DoorChild door = StartDoorProcess(folder, {"-N2"}, env);
    CallerScreen screen(master);
    ASSERT_TRUE(screen.WaitFor(DefaultWallLine())) << fossil << screen.seen();
    ASSERT_TRUE(screen.WaitFor(">"));
    screen.Send("over the pty\r");
    EXPECT_EQ(WaitForExit(door), 0) << fossil;
    EXPECT_EQ(folder.LastWallLine(), "over the pty") << fossil;
    EXPECT_TRUE(folder.DropFileWrittenBack(kNode)) << fossil;
    close(master);
  }
}

TEST(DoorLines, PtyClosedByTheCallerIsCarrierLost) {
  NodeFolder folder;
  folder.WriteBbsFiles({kNode, "Pat Pty", 30, false});
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  std::vector<std::string> env = BaseSettings(folder);
  env.push_back("VPC_COM1=tty:" + std::string(ptsname(master)));
  env.push_back("VPC_SCREEN=none");
  DoorChild door = StartDoorProcess(folder, {"-N2"}, env);
  CallerScreen screen(master);
  ASSERT_TRUE(screen.WaitFor(">")) << screen.seen();
  close(master);
  EXPECT_EQ(WaitForExit(door), 99);
  EXPECT_EQ(folder.WallLines(), std::vector<std::string>(10, DefaultWallLine()));
}

TEST(DoorLines, StdioThroughPipes) {
  NodeFolder folder;
  folder.WriteBbsFiles({kNode, "Sam Stdio", 30, false});
  int toDoor[2], fromDoor[2];
  ASSERT_EQ(pipe2(toDoor, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromDoor, O_CLOEXEC), 0);
  std::vector<std::string> env = BaseSettings(folder);
  env.push_back("VPC_COM1=stdio");
  env.push_back("VPC_SCREEN=none");
  DoorChild door = StartDoorProcess(folder, {"-N2"}, env, -1, toDoor[0], fromDoor[1]);
  close(toDoor[0]);
  close(fromDoor[1]);
  CallerScreen screen(fromDoor[0]);
  ASSERT_TRUE(screen.WaitFor(">")) << screen.seen();
  ASSERT_EQ(write(toDoor[1], "down the pipe\r", 14), 14);
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_TRUE(screen.WaitFor("down the pipe"));
  EXPECT_EQ(folder.LastWallLine(), "down the pipe");
  close(toDoor[1]);
  close(fromDoor[0]);
}

// The port cannot be used: the sysop's screen says why, the BBS gets the
// level, and the drop file is still written back.
TEST(DoorLines, PortFailuresAndTheCarrierSwitch) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    bool fossil;
    std::vector<std::string> args;
    int level;
    const char* message;
  };
  const Case cases[] = {
      {"no UART at COM1", {"VPC_COM1=absent"}, false, {"-N2"}, 202, "Failed to open port..."},
      {"no FOSSIL loaded", {"VPC_COM1=none"}, true, {"-N2"}, 134, "Failed to open port..."},
      {"nobody on the line", {"VPC_COM1=none"}, false, {"-N2"}, 99, "No carrier..."},
      {"-C without carrier",
       {"VPC_COM1=none", "VPC_KEYS=typed by the sysop{Enter}"},
       false,
       {"-N2", "-C"},
       0,
       "typed by the sysop"},
  };
  for (const Case& c : cases) {
    NodeFolder folder;
    folder.WriteBbsFiles({kNode, "Nobody", 30, c.fossil});
    std::string dump = folder.File("screen");
    std::vector<std::string> env = BaseSettings(folder);
    env.push_back("VPC_SCREEN=dump:" + dump);
    env.insert(env.end(), c.settings.begin(), c.settings.end());
    DoorChild door = StartDoorProcess(folder, c.args, env);
    EXPECT_EQ(WaitForExit(door), c.level) << c.name;
    std::string screen = ReadFile(dump);
    EXPECT_NE(screen.find(c.message), std::string::npos) << c.name << "\n" << screen;
    if (c.level != 0) {
      EXPECT_NE(screen.find("Error code: " + std::to_string(c.level)), std::string::npos)
          << c.name << "\n"
          << screen;
    }
    EXPECT_TRUE(folder.DropFileWrittenBack(kNode)) << c.name;
  }
}

}  // namespace
}  // namespace remotetest
