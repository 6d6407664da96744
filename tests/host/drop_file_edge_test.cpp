// What the program's edge does with --dropfile before the machine starts:
// the arguments it takes from the DOS command line, the read-only drive and
// the environment variable that name the file to the door, and the caller's
// line a DOOR32.SYS names, checked against real descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/drop_file_drive.h"
#include "host/drop_file_line.h"
#include "host/program_edge.h"
#include "host/settings.h"
#include "pc/dos/drive.h"
#include "tests/support/files.h"

namespace host {
namespace {

using testsupport::ScratchFolder;

constexpr size_t kDriveY = 24;
constexpr int kClosedFd = 987;

struct Taken {
  std::string error;
  EdgeArguments arguments;
};

Taken Take(const std::vector<std::string>& args, bool door = true) {
  std::vector<const char*> argv{"glyphrack"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  ProgramEdge edge{.name = "glyphrack", .usage = door ? "usage\n" : "", .takesDropFile = door};
  Taken t;
  t.error = TakeEdgeArguments(edge, int(argv.size()), argv.data(), t.arguments);
  return t;
}

TEST(EdgeArguments, TheEdgeTakesItsOwnAndPassesTheRestInOrder) {
  const std::string longPath =
      "/srv/bbs/node one/drop files/" + std::string(150, 'x') + "/DOOR.SYS";
  Taken t = Take({"-N3", "--dropfile=" + longPath, "/L", "--dropfiles", "-dropfile=x"});
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.arguments.dropFile, longPath);
  EXPECT_EQ(t.arguments.programArgs,
            (std::vector<std::string>{"-N3", "/L", "--dropfiles", "-dropfile=x"}));
  EXPECT_FALSE(t.arguments.help);

  t = Take({"--dropfile", "/bbs/door32.sys", "-Q", "--version"});
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.arguments.dropFile, "/bbs/door32.sys");
  EXPECT_EQ(t.arguments.programArgs, std::vector<std::string>{"-Q"});
  EXPECT_TRUE(t.arguments.version);
  EXPECT_TRUE(Take({"-X", "--help"}).arguments.help);
}

TEST(EdgeArguments, WhatIsRefused) {
  EXPECT_EQ(Take({"--dropfile"}).error, "--dropfile needs a path: --dropfile=PATH");
  EXPECT_EQ(Take({"--dropfile="}).error, "--dropfile needs a path: --dropfile=PATH");
  EXPECT_EQ(Take({"--dropfile=/a/DOOR.SYS", "--dropfile=/b/DOOR.SYS"}).error,
            "--dropfile is given twice");
}

TEST(EdgeArguments, AProgramWithoutUsageGetsEveryArgument) {
  Taken t = Take({"--help", "--dropfile=/x/DOOR.SYS", "--version"}, false);
  ASSERT_EQ(t.error, "");
  EXPECT_FALSE(t.arguments.help);
  EXPECT_EQ(t.arguments.dropFile, "");
  EXPECT_EQ(t.arguments.programArgs.size(), 3u);
}

TEST(DropFileDrive, TheFilesFolderIsDriveYReadOnly) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder / "node 1");
  std::ofstream(folder / "node 1/door32.sys") << "0\r\n0\r\n";
  HostSettings settings;
  std::string dosName;
  ASSERT_EQ(PutDropFileDrive(folder / "node 1/door32.sys", settings, dosName), "");
  EXPECT_EQ(dosName, "Y:\\DOOR32.SYS");
  pc::DosDrive* y = settings.config.drives[kDriveY].get();
  ASSERT_NE(y, nullptr);
  pc::EntryInfo entry = y->Stat({"door32.sys"});
  EXPECT_EQ(entry.kind, pc::EntryKind::kFile);
  EXPECT_TRUE(y->ReadOnly({"door32.sys"}, entry));
  EXPECT_TRUE(y->ReadOnly({"door32.sys"}, pc::EntryInfo{}));
  pc::OpenedFile opened;
  EXPECT_EQ(y->Open({"door32.sys"}, pc::OpenHow::kExisting, 2, &opened), pc::kErrAccessDenied);
  EXPECT_EQ(y->Delete({"door32.sys"}), pc::kErrAccessDenied);
  EXPECT_TRUE(std::filesystem::exists(folder / "node 1/door32.sys"));

  // A relative path is the working folder's.
  std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder / "node 1");
  HostSettings relative;
  EXPECT_EQ(PutDropFileDrive("DORINFO1.DEF", relative, dosName), "");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(dosName, "Y:\\DORINFO1.DEF");
  EXPECT_EQ(relative.config.drives[kDriveY]->Stat({"door32.sys"}).kind, pc::EntryKind::kFile);
}

TEST(DropFileDrive, ADriveSettingForYIsRefused) {
  HostSettings settings;
  settings.driveFolders[kDriveY] = "/srv";
  std::string dosName;
  EXPECT_EQ(PutDropFileDrive("/bbs/DOOR.SYS", settings, dosName),
            "VPC_DRIVE_Y: drive Y: holds the drop file of --dropfile; give this folder another "
            "letter");
  EXPECT_EQ(settings.config.drives[kDriveY], nullptr);
}

TEST(DropFileDrive, OnlyTheEdgeNamesTheDropFile) {
  std::vector<std::string> host{"PATH=/bin", "DropFile=C:\\STALE.SYS", "DROPFILE=x", "HOME=/root"};
  EXPECT_EQ(ProgramEnvironment(host, "Y:\\DOOR.SYS"),
            (std::vector<std::string>{"DROPFILE=Y:\\DOOR.SYS", "PATH=/bin", "HOME=/root"}));
  EXPECT_EQ(ProgramEnvironment(host, ""), (std::vector<std::string>{"PATH=/bin", "HOME=/root"}));
}

// A DOOR32.SYS in a scratch folder whose first two lines are given.
struct Door32File {
  ScratchFolder folder;
  std::string path = folder / "DOOR32.SYS";
  Door32File(const std::string& comm, const std::string& handle) {
    std::ofstream(path) << comm << "\r\n"
                        << handle << "\r\n38400\r\nBBS\r\n1\r\nA\r\nB\r\n10\r\n"
                        << "30\r\n1\r\n1\r\n";
  }
};

struct Line {
  std::string error;
  LineSpec com1;
};

Line TakeLine(const std::string& comm, int fd, const std::vector<std::string>& env = {}) {
  Door32File file(comm, std::to_string(fd));
  SerialLineSettings lines;
  Line l;
  l.error = TakeDoor32Line(file.path, env, lines);
  l.com1 = lines.com[0];
  return l;
}

TEST(Door32Line, ATelnetCallersConnectedSocketBecomesCom1) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Line l = TakeLine("2", pair[0]);
  EXPECT_EQ(l.error, "");
  EXPECT_EQ(l.com1.kind, LineSpec::Kind::kFd);
  EXPECT_EQ(l.com1.fd, pair[0]);
  EXPECT_TRUE(l.com1.telnet);
  EXPECT_FALSE(l.com1.escape);
  close(pair[0]);
  close(pair[1]);
}

TEST(Door32Line, ASerialCallersTerminalBecomesCom1) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  Line l = TakeLine("1", slave);
  EXPECT_EQ(l.error, "");
  EXPECT_EQ(l.com1.kind, LineSpec::Kind::kTty);
  EXPECT_EQ(l.com1.fd, slave);
  EXPECT_EQ(l.com1.path, "");
  close(slave);
  close(master);
}

TEST(Door32Line, AHandleOfTheWrongKindIsAnError) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ScratchFolder scratch;
  int file = open((scratch / "plain").c_str(), O_CREAT | O_RDWR, 0600);
  int datagram = socket(AF_INET, SOCK_DGRAM, 0);
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  // Far above what the test and the reading of the file open.
  const int closed = kClosedFd;
  ASSERT_EQ(fcntl(closed, F_GETFD), -1);
  struct Case {
    std::string comm;
    int fd;
    std::string error;
  } cases[] = {
      {"2", closed,
       "telnet caller on handle " + std::to_string(closed) + ", which is not an open descriptor"},
      {"2", pipeFds[0],
       "telnet caller on handle " + std::to_string(pipeFds[0]) + ", which is a pipe, not a socket"},
      {"2", file,
       "telnet caller on handle " + std::to_string(file) + ", which is a file, not a socket"},
      {"2", datagram,
       "telnet caller on handle " + std::to_string(datagram) +
           ", which is a socket, but not a stream socket"},
      {"2", unconnected,
       "telnet caller on handle " + std::to_string(unconnected) +
           ", which is a socket that is not connected"},
      {"1", pipeFds[1],
       "serial caller on handle " + std::to_string(pipeFds[1]) +
           ", which is a pipe, not a serial device or pty"},
      {"1", closed,
       "serial caller on handle " + std::to_string(closed) + ", which is not an open descriptor"},
  };
  for (const Case& c : cases) {
    Line l = TakeLine(c.comm, c.fd);
    EXPECT_EQ(l.error, "--dropfile: DOOR32.SYS puts a " + c.error);
    EXPECT_EQ(l.com1.kind, LineSpec::Kind::kNone) << c.error;
  }
  for (int fd : {pipeFds[0], pipeFds[1], file, datagram, unconnected}) close(fd);
}

TEST(Door32Line, WhenTheLineIsLeftAlone) {
  const int closed = kClosedFd;
  // Local, a VPC_COM1 of the sysop's, and files the door reports itself.
  EXPECT_EQ(TakeLine("0", closed).error, "");
  Line setting = TakeLine("2", closed, {"VPC_COM1=stdio"});
  EXPECT_EQ(setting.error, "");
  EXPECT_EQ(setting.com1.kind, LineSpec::Kind::kNone);
  EXPECT_EQ(TakeLine("telnet", closed).error, "");
  EXPECT_EQ(TakeLine("2", -1).error, "");
  SerialLineSettings lines;
  EXPECT_EQ(TakeDoor32Line("/nonexistent/DOOR32.SYS", {}, lines), "");
  Door32File other("2", std::to_string(closed));
  std::filesystem::rename(other.path, other.folder / "DOOR.SYS");
  EXPECT_EQ(TakeDoor32Line(other.folder / "DOOR.SYS", {}, lines), "");
  EXPECT_EQ(lines.com[0].kind, LineSpec::Kind::kNone);
}

}  // namespace
}  // namespace host
