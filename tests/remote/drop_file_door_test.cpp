// The real door started by a BBS that writes a drop file of its own kind:
// the test plays the BBS, writes the file as it would and passes the
// descriptors it would (a telnet caller's socket, a serial line's pty, pipes),
// and the door runs with none of the kit's own files. Also what --help and
// --version do, and the ends a bad drop file or handle gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/remote/door_process.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

constexpr int kInheritedFd = 3;  // where StartDoorProcess puts the passed descriptor
constexpr size_t kLongPathChars = 200;

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What is left to read in a pipe whose writer has gone.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  return text;
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// DOOR32.SYS as a BBS writes it for a caller on the handle.
std::string Door32(int commType, int handle) {
  return std::to_string(commType) + "\r\n" + std::to_string(handle) +
         "\r\n38400\r\nHarbour Light BBS\r\n42\r\nAlice Liddell\r\nWhiteRabbit\r\n110\r\n57\r\n"
         "1\r\n4\r\n";
}

// A folder of the BBS's holding the drop file, as deep as a path of 200
// characters with blanks in it needs.
struct DropFolder {
  explicit DropFolder(const NodeFolder& node, const std::string& name) {
    std::filesystem::path base = node.path / "bbs drop files";
    size_t room =
        kLongPathChars - base.string().size() - std::string("/node one /").size() - name.size();
    folder = base / ("node one " + std::string(room, 'x'));
    std::filesystem::create_directories(folder);
    path = (folder / name).string();
  }
  std::filesystem::path folder;
  std::string path;
};

// A wall whose newest line greets the caller by the drop file's name.
void WriteGreetingWall(const NodeFolder& node) {
  std::string wall;
  for (int i = 0; i < 9; ++i) wall += DefaultWallLine() + "\r\n";
  wall += "hello @USERNAME@ on node @NODENR@ with @TIMELEFT@ left\r\n";
  WriteHostFile(node.File("GLYPHRAC.DAT"), wall);
}

std::vector<std::string> BaseSettings() {
  return {"VPC_CLOCK=1996-12-21T12:00:00", "VPC_SCREEN=none"};
}

TEST(DropFileDoor, ATelnetCallerOnTheSocketDoor32SysNames) {
  NodeFolder node;
  WriteGreetingWall(node);
  DropFolder drop(node, "DOOR32.SYS");
  ASSERT_EQ(drop.path.size(), kLongPathChars);
  std::string dropText = Door32(2, kInheritedFd);
  WriteHostFile(drop.path, dropText);
  TcpPair pair = LoopbackPair();
  DoorChild door = StartDoorProcess(node, {"--dropfile=" + drop.path}, BaseSettings(), pair.door);
  close(pair.door);
  CallerScreen caller(pair.caller);
  EXPECT_TRUE(caller.WaitFor("hello WhiteRabbit on node 4 with 57 left")) << caller.seen();
  ASSERT_TRUE(caller.WaitFor(">")) << caller.seen();
  ASSERT_TRUE(caller.Type("seen through DOOR32.SYS\r")) << caller.seen();
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_EQ(node.LastWallLine(), "seen through DOOR32.SYS");
  // The BBS's file as it wrote it, and nothing of the kit's made anywhere.
  EXPECT_EQ(ReadHostFile(drop.path), dropText);
  EXPECT_EQ(Names(drop.folder), std::vector<std::string>{"DOOR32.SYS"});
  for (const std::string& name : Names(node.path))
    EXPECT_TRUE(name.starts_with("GLYPHRAC") || name == "bbs drop files") << name;
  close(pair.caller);
}

TEST(DropFileDoor, ASerialCallerOnThePtyDoor32SysNames) {
  NodeFolder node;
  DropFolder drop(node, "door32.sys");
  WriteHostFile(drop.path, Door32(1, kInheritedFd));
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  DoorChild door = StartDoorProcess(node, {"--dropfile", drop.path}, BaseSettings(), slave);
  close(slave);
  CallerScreen caller(master);
  ASSERT_TRUE(caller.WaitFor(">")) << caller.seen();
  ASSERT_TRUE(caller.Type("over the serial line\r")) << caller.seen();
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_EQ(node.LastWallLine(), "over the serial line");
  close(master);
}

TEST(DropFileDoor, AHandleThatIsNotTheCallersEndsBeforeTheMachineStarts) {
  NodeFolder node;
  DropFolder drop(node, "DOOR32.SYS");
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  int errors[2];
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
  struct Case {
    int commType;
    int passFd;  // -1: nothing at the handle
    std::string message;
  } cases[] = {
      {2, -1, "DOOR32.SYS puts a telnet caller on handle 3, which is not an open descriptor"},
      {2, pipeFds[0], "DOOR32.SYS puts a telnet caller on handle 3, which is a pipe, not a socket"},
      {1, pipeFds[0],
       "DOOR32.SYS puts a serial caller on handle 3, which is a pipe, not a serial device or pty"},
  };
  for (const Case& c : cases) {
    WriteHostFile(drop.path, Door32(c.commType, kInheritedFd));
    DoorChild door = StartDoorProcess(node, {"--dropfile=" + drop.path}, BaseSettings(), c.passFd,
                                      -1, -1, errors[1]);
    EXPECT_EQ(WaitForExit(door), 4) << c.message;
    pollfd p{errors[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char buffer[512];
    ssize_t n = read(errors[0], buffer, sizeof buffer);
    std::string said(buffer, size_t(std::max<ssize_t>(n, 0)));
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(node.File("GLYPHRAC.DAT"))) << c.message;
  }
  for (int fd : {pipeFds[0], pipeFds[1], errors[0], errors[1]}) close(fd);
}

TEST(DropFileDoor, DoorSysThroughStandardInputAndOutput) {
  NodeFolder node;
  DropFolder drop(node, "DOOR.SYS");
  std::string lines[52] = {"COM1:", "38400", "8", "3", "38400", "Y", "N", "Y", "Y", "Mona Wells"};
  lines[18] = "44";  // minutes left
  lines[19] = "GR";
  lines[35] = "Moonbeam";
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  WriteHostFile(drop.path, text);
  WriteGreetingWall(node);
  int toDoor[2], fromDoor[2];
  ASSERT_EQ(pipe2(toDoor, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromDoor, O_CLOEXEC), 0);
  std::vector<std::string> env = BaseSettings();
  env.push_back("VPC_COM1=stdio");
  DoorChild door =
      StartDoorProcess(node, {"--dropfile=" + drop.path}, env, -1, toDoor[0], fromDoor[1]);
  close(toDoor[0]);
  close(fromDoor[1]);
  CallerScreen caller(fromDoor[0]);
  EXPECT_TRUE(caller.WaitFor("hello Moonbeam on node 3 with 44 left")) << caller.seen();
  ASSERT_TRUE(caller.WaitFor(">")) << caller.seen();
  ASSERT_TRUE(caller.Type("through DOOR.SYS\r", toDoor[1])) << caller.seen();
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_EQ(node.LastWallLine(), "through DOOR.SYS");
  EXPECT_EQ(ReadHostFile(drop.path), text);
  close(toDoor[1]);
  close(fromDoor[0]);
}

TEST(DropFileDoor, DorInfoLocallyWithTheNodeOfItsName) {
  NodeFolder node;
  DropFolder drop(node, "DORINFO2.DEF");
  WriteHostFile(drop.path,
                "Quiet Creek\nDora\nOps\nCOM0\n0 BAUD,N,8,1\n0\nHal\nStone\nMillbrook NY\n1\n30\n"
                "25\n-1\n");
  WriteGreetingWall(node);
  std::string dump = node.File("screen");
  std::vector<std::string> env = {"VPC_CLOCK=1996-12-21T12:00:00", "VPC_SCREEN=dump:" + dump,
                                  "VPC_KEYS=typed locally{Enter}"};
  DoorChild door = StartDoorProcess(node, {"--dropfile=" + drop.path}, env);
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_NE(ReadHostFile(dump).find("hello Hal Stone on node 2 with 25 left"), std::string::npos)
      << ReadHostFile(dump);
  EXPECT_EQ(node.LastWallLine(), "typed locally");
}

TEST(DropFileDoor, ADropFileThatCannotBeReadEndsWithItsLevel) {
  struct Case {
    std::string name;
    std::string text;  // empty: no file
    std::string message;
  } cases[] = {
      {"DOOR32.SYS", "", "Drop file Y:\\DOOR32.SYS cannot be read: the file is not there"},
      {"DOOR32.SYS", "0\r\n0\r\n38400\r\n",
       "Drop file Y:\\DOOR32.SYS has 3 lines; DOOR32.SYS has 11"},
      {"CHAIN.TXT", "0\r\n", "Drop file Y:\\CHAIN.TXT is not DOOR32.SYS, DOOR.SYS or DORINFOn.DEF"},
  };
  for (const Case& c : cases) {
    NodeFolder node;
    DropFolder drop(node, c.name);
    if (!c.text.empty()) WriteHostFile(drop.path, c.text);
    std::string dump = node.File("screen");
    std::vector<std::string> env = {"VPC_SCREEN=dump:" + dump};
    DoorChild door = StartDoorProcess(node, {"--dropfile=" + drop.path}, env);
    EXPECT_EQ(WaitForExit(door), 3) << c.message;
    std::string screen = ReadHostFile(dump);
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_NE(screen.find("Error code: 3"), std::string::npos) << screen;
    EXPECT_FALSE(std::filesystem::exists(node.File("GLYPHRAC.DAT"))) << c.message;
  }
}

TEST(DropFileDoor, ADriveSettingForTheDropFilesLetterIsRefused) {
  NodeFolder node;
  DropFolder drop(node, "DOOR32.SYS");
  WriteHostFile(drop.path, Door32(0, 0));
  std::vector<std::string> env = {"VPC_DRIVE_Y=" + node.path.string()};
  int errors[2];
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
  DoorChild door = StartDoorProcess(node, {"--dropfile=" + drop.path}, env, -1, -1, -1, errors[1]);
  close(errors[1]);
  EXPECT_EQ(WaitForExit(door), 2);
  std::string said = Drain(errors[0]);
  close(errors[0]);
  EXPECT_NE(said.find("VPC_DRIVE_Y: drive Y: holds the drop file of --dropfile"), std::string::npos)
      << said;
}

// --help and --version on standard output, with nothing touched: not the
// terminal, not the screen dump a setting names, not the wall.
TEST(DropFileDoor, HelpAndVersionTouchNothing) {
  struct Case {
    std::string argument;
    std::string starts;
  } cases[] = {{"--help", "Usage: glyphrack"}, {"--version", "glyphrack "}};
  for (const Case& c : cases) {
    // Without a terminal: standard input /dev/null, output a pipe.
    NodeFolder node;
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> env = {"VPC_SCREEN=dump:" + node.File("screen"), "VPC_VIDEO=xga"};
    DoorChild door = StartDoorProcess(node, {"-N3", c.argument}, env, -1, -1, out[1]);
    close(out[1]);
    EXPECT_EQ(WaitForExit(door), 0) << c.argument;
    std::string said = Drain(out[0]);
    close(out[0]);
    EXPECT_TRUE(said.starts_with(c.starts)) << said;
    EXPECT_TRUE(Names(node.path).empty()) << c.argument;

    // On a terminal: it stays as it was, and gets no control sequence.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    door = StartDoorProcess(node, {c.argument}, {}, -1, slave, slave);
    EXPECT_EQ(WaitForExit(door), 0) << c.argument;
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    close(slave);
    std::string shown = Drain(master);
    close(master);
    EXPECT_NE(shown.find(c.starts), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << c.argument;
    EXPECT_TRUE(Names(node.path).empty()) << c.argument;
  }
}

TEST(DropFileDoor, TheHelpNamesWhatTheSysopNeeds) {
  NodeFolder node;
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  DoorChild door = StartDoorProcess(node, {"--help"}, {}, -1, -1, out[1]);
  close(out[1]);
  EXPECT_EQ(WaitForExit(door), 0);
  std::string help = Drain(out[0]);
  close(out[0]);
  for (const char* needed : {"-N",
                             "-A",
                             "-C",
                             "-D",
                             "-I",
                             "-L",
                             "-T",
                             "-Q",
                             "-?",
                             "PCEXPRESS",
                             "PCEDOOR.DAn",
                             "EXPRESS.CFn",
                             "GLYPHRAC.DAT",
                             "--dropfile=PATH",
                             "DOOR32.SYS",
                             "DOOR.SYS",
                             "DORINFOn.DEF",
                             "drive Y:",
                             "DROPFILE",
                             "VPC_SCREEN",
                             "VPC_COM1",
                             "VPC_DRIVE_C",
                             "VPC_LOG",
                             ",utf8",
                             "--version",
                             "\n  3    the drop file",
                             "\n  4    DOOR32.SYS names a handle",
                             "\n  99 ",
                             "\n  255 ",
                             "8, 84, 134, 197, 202"}) {
    EXPECT_NE(help.find(needed), std::string::npos) << needed;
  }
}

}  // namespace
}  // namespace remotetest
