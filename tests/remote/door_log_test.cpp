// The door's log as a sysop reads it after real visits: the start with
// node, caller and line, the line added, the time written back, every
// error, the end with its level and reason; on the file VPC_LOG names or
// standard error, never the caller's line; and nothing a caller typed
// arriving raw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/remote/door_process.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLastFrame =
    "============================================================================";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything until the other end is closed.
std::string ReadToEnd(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
  return bytes;
}

// The text of each line of the door's log, each line checked for the time
// stamp and the door's tag with its process.
std::vector<std::string> LoggedTexts(const std::string& log, pid_t door) {
  static const std::regex kLine(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) glyphrack\[(\d+)\]: (.*))");
  std::vector<std::string> texts;
  std::stringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) {
      ADD_FAILURE() << "not a log line: " << line;
      continue;
    }
    EXPECT_EQ(m[2], std::to_string(door)) << line;
    texts.push_back(m[3]);
  }
  EXPECT_TRUE(log.empty() || log.back() == '\n');
  return texts;
}

// True when the bytes are UTF-8 holding no control character but the line
// ends: no C0 control, no DEL, no C1 control (80h-9Fh, CSI 9Bh among them),
// nothing a terminal would act on.
bool DrivesNoTerminal(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    uint8_t b = uint8_t(bytes[i]);
    uint32_t code = 0;
    size_t length = 1;
    if (b < 0x80) {
      code = b;
    } else if ((b & 0xE0) == 0xC0) {
      code = b & 0x1F, length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      code = b & 0x0F, length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      code = b & 0x07, length = 4;
    } else {
      return false;  // a stray continuation byte, or not UTF-8 at all
    }
    if (i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      uint8_t next = uint8_t(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if (code != '\n' && (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)))
      return false;
    i += length;
  }
  return true;
}

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) read = fds[0], write = fds[1];
  }
  ~Pipe() {
    CloseWrite();
    if (read >= 0) close(read);
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

std::vector<std::string> Settings(const NodeFolder& folder) {
  return {"PCEXPRESS=" + folder.path.string() + "/", "VPC_CLOCK=1996-12-21T12:00:00",
          "VPC_SCREEN=none"};
}

// A telnet caller on an inherited socket, as minibbs starts the door: the
// log file has the whole visit, and standard error none of it.
TEST(DoorLog, ATelnetVisitFromStartToEnd) {
  NodeFolder folder;
  folder.WriteBbsFiles({1, "Lee Log", 30, false});
  TcpPair pair = LoopbackPair();
  std::vector<std::string> env = Settings(folder);
  env.push_back("VPC_COM1=fd:3");
  env.push_back("VPC_LOG=" + folder.File("door.log"));
  Pipe standardError;
  DoorChild door = StartDoorProcess(folder, {"-N1"}, env, pair.door, -1, -1, standardError.write);
  pid_t pid = door.pid();
  close(pair.door);
  standardError.CloseWrite();
  CallerScreen screen(pair.caller);
  ASSERT_TRUE(screen.WaitFor(kLastFrame) && screen.WaitFor(">")) << screen.seen();
  screen.Send("hello wall\r");
  EXPECT_EQ(WaitForExit(door), 0);
  close(pair.caller);
  EXPECT_EQ(LoggedTexts(ReadFile(folder.File("door.log")), pid),
            (std::vector<std::string>{
                "start: node 1, caller \"Lee Log\", line COM1, 30 minutes",
                "line added to the wall: \"hello wall\"",
                "time left written back to " + folder.File("PCEDOOR.DA1") + ": 30 minutes",
                "end: error level 0, normal end",
            }));
  EXPECT_EQ(ReadToEnd(standardError.read), "");
}

// Without VPC_LOG the log is on standard error, unless the caller's line
// is there: with a stdio line standard error gets none of it.
TEST(DoorLog, StandardErrorByDefaultButNeverWithTheCallersLine) {
  struct Case {
    const char* line;
    size_t lines;  // on standard error
  };
  for (const Case& c : {Case{"VPC_COM1=none", 4}, Case{"VPC_COM1=stdio", 0}}) {
    NodeFolder folder;
    folder.WriteBbsFiles({1, "Sid Stderr", 30, false});
    std::vector<std::string> env = Settings(folder);
    env.push_back(c.line);
    env.push_back("VPC_KEYS=by the sysop{Enter}");
    Pipe toDoor, fromDoor, standardError;
    // -C: the line needs no carrier, the sysop types the line.
    DoorChild door = StartDoorProcess(folder, {"-N1", "-C"}, env, -1, toDoor.read, fromDoor.write,
                                      standardError.write);
    pid_t pid = door.pid();
    fromDoor.CloseWrite();
    standardError.CloseWrite();
    EXPECT_EQ(WaitForExit(door), 0) << c.line;
    std::vector<std::string> texts = LoggedTexts(ReadToEnd(standardError.read), pid);
    EXPECT_EQ(texts.size(), c.lines) << c.line;
    if (c.lines > 0) {
      EXPECT_EQ(texts.front(), "start: node 1, caller \"Sid Stderr\", line COM1, 30 minutes");
      EXPECT_EQ(texts.back(), "end: error level 0, normal end");
    }
    EXPECT_EQ(folder.LastWallLine(), "by the sysop") << c.line;
  }
}

// A caller over a stdio line whose BBS name carries escape sequences and
// who types the 8-bit CSI (9Bh, a cent sign in code page 437) and box
// drawing: the wall keeps the bytes, the log shows them harmlessly.
TEST(DoorLog, WhatACallerTypesArrivesEscaped) {
  NodeFolder folder;
  folder.WriteBbsFiles({2,
                        "\x1b[2J\x1b]0;pwned\x07"
                        "Eve",
                        30, false});
  std::vector<std::string> env = Settings(folder);
  env.push_back("VPC_COM1=stdio");
  env.push_back("VPC_LOG=" + folder.File("door.log"));
  Pipe toDoor, fromDoor;
  DoorChild door = StartDoorProcess(folder, {"-N2"}, env, -1, toDoor.read, fromDoor.write);
  pid_t pid = door.pid();
  fromDoor.CloseWrite();
  CallerScreen screen(fromDoor.read);
  ASSERT_TRUE(screen.WaitFor(kLastFrame) && screen.WaitFor(">")) << screen.seen();
  const std::string typed =
      "\x9b"
      "2J \xc4\xc4 done";
  ASSERT_EQ(write(toDoor.write, (typed + "\r").data(), typed.size() + 1),
            ssize_t(typed.size() + 1));
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_EQ(folder.LastWallLine(), typed);
  std::string log = ReadFile(folder.File("door.log"));
  EXPECT_TRUE(DrivesNoTerminal(log)) << log;
  std::vector<std::string> texts = LoggedTexts(log, pid);
  ASSERT_EQ(texts.size(), 4u) << log;
  EXPECT_EQ(texts[0],
            "start: node 2, caller \"\\x1B[2J\\x1B]0;pwned\\x07Eve\", line COM1, 30 minutes");
  EXPECT_EQ(texts[1],
            "line added to the wall: \"\u00a2"
            "2J \u2500\u2500 done\"");
}

// Ends that come before the wall: what the sysop's screen says is in the
// log too, with the level and the reason of the end.
TEST(DoorLog, EndsBeforeTheWallReachTheLog) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* line;
    int level;
    std::vector<std::string> texts;  // {DROP} stands for the drop file's name
  };
  const Case cases[] = {
      {"no UART at COM1",
       {"-N3"},
       "VPC_COM1=absent",
       202,
       {"start: node 3, caller \"Pam Port\", line COM1, 30 minutes",
        "error: Failed to open port... Error code: 202",
        "time left written back to {DROP}: 30 minutes",
        "end: error level 202, Failed to open port..."}},
      {"nobody on the line",
       {"-N3"},
       "VPC_COM1=none",
       99,
       {"start: node 3, caller \"Pam Port\", line COM1, 30 minutes",
        "error: No carrier... Error code: 99", "time left written back to {DROP}: 30 minutes",
        "end: error level 99, No carrier..."}},
      // Found in the first pass, before the drop file is read: nothing is
      // written back.
      {"an argument without a switch mark",
       {"-N3", "oops"},
       "VPC_COM1=none",
       1,
       {"error: MORBiN 2.67: Abnormal termination. ERROR #1 Unknown or incorrect argument on "
        "command line.",
        "end: error level 1, a command-line error"}},
  };
  for (const Case& c : cases) {
    NodeFolder folder;
    folder.WriteBbsFiles({3, "Pam Port", 30, false});
    std::vector<std::string> env = Settings(folder);
    env.push_back(c.line);
    env.push_back("VPC_LOG=" + folder.File("door.log"));
    DoorChild door = StartDoorProcess(folder, c.args, env);
    pid_t pid = door.pid();
    EXPECT_EQ(WaitForExit(door), c.level) << c.name;
    std::vector<std::string> expected;
    for (std::string text : c.texts) {
      size_t at = text.find("{DROP}");
      if (at != std::string::npos) text.replace(at, 6, folder.File("PCEDOOR.DA3"));
      expected.push_back(text);
    }
    EXPECT_EQ(LoggedTexts(ReadFile(folder.File("door.log")), pid), expected) << c.name;
  }
}

// A wall the sysop left read-only: the run-time error it gives is trapped,
// reported and logged; the visit ran locally without the BBS's files.
TEST(DoorLog, ARunTimeErrorReachesTheLog) {
  NodeFolder folder;
  std::string wall = folder.File("GLYPHRAC.DAT");
  std::ofstream(wall, std::ios::binary) << "one line\r\n";
  ASSERT_EQ(chmod(wall.c_str(), 0444), 0);
  std::vector<std::string> env = Settings(folder);
  env.push_back("VPC_KEYS=not to be kept{Enter}");
  env.push_back("VPC_LOG=" + folder.File("door.log"));
  DoorChild door = StartDoorProcess(folder, {}, env);
  pid_t pid = door.pid();
  EXPECT_EQ(WaitForExit(door), 0);
  std::vector<std::string> texts = LoggedTexts(ReadFile(folder.File("door.log")), pid);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "start: node 0, no caller known, local");
  EXPECT_EQ(texts[1],
            "no drop file " + folder.File("PCEDOOR.DA0") + " could be read: running locally");
  EXPECT_TRUE(std::regex_match(
      texts[2], std::regex("error: run-time error trapped: DOS ERROR: File access denied at "
                           "[0-9A-F]{4}:[0-9A-F]{4}")))
      << texts[2];
  EXPECT_EQ(texts[3], "end: error level 0, a run-time error was trapped");
  EXPECT_EQ(ReadFile(wall), "one line\r\n");
}

// The drop file asks for the line but the configuration is missing: the
// visit runs locally and the log says why.
TEST(DoorLog, ALocalFallbackSaysWhichFileIsMissing) {
  NodeFolder folder;
  folder.WriteBbsFiles({2, "Flo Fallback", 30, false});
  std::filesystem::remove(minibbs::ConfigPath(folder.path.string(), 2));
  std::vector<std::string> env = Settings(folder);
  env.push_back("VPC_KEYS=local after all{Enter}");
  env.push_back("VPC_LOG=" + folder.File("door.log"));
  DoorChild door = StartDoorProcess(folder, {"-N2"}, env);
  pid_t pid = door.pid();
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_EQ(LoggedTexts(ReadFile(folder.File("door.log")), pid),
            (std::vector<std::string>{
                "start: node 2, caller \"Flo Fallback\", local, 30 minutes",
                "error: the drop file asks for the caller's line, but the configuration " +
                    folder.File("EXPRESS.CF2") + " could not be read: running locally",
                "line added to the wall: \"local after all\"",
                "time left written back to " + folder.File("PCEDOOR.DA2") + ": 30 minutes",
                "end: error level 0, normal end",
            }));
}

// A log the door cannot open at once (a FIFO nobody reads) is a bad
// setting, said on standard error, not a door waiting for a reader.
TEST(DoorLog, ALogThatCannotBeOpenedIsABadSetting) {
  NodeFolder folder;
  std::string fifo = folder.File("log.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> env = Settings(folder);
  env.push_back("VPC_LOG=" + fifo);
  Pipe standardError;
  DoorChild door = StartDoorProcess(folder, {}, env, -1, -1, -1, standardError.write);
  standardError.CloseWrite();
  EXPECT_EQ(WaitForExit(door), 2);
  std::string said = ReadToEnd(standardError.read);
  EXPECT_NE(said.find("glyphrack: VPC_LOG: cannot open the log file '" + fifo + "'"),
            std::string::npos)
      << said;
  EXPECT_TRUE(folder.WallLines().empty());  // the door never started
}

}  // namespace
}  // namespace remotetest
