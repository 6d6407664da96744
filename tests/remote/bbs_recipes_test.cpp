// The recipes of the README's "Using it with your BBS", each end to end:
// the test plays the BBS (or inetd, or systemd), writes the files it
// writes as it documents them, passes the descriptors it passes and runs
// the door's command as the recipe gives it, with the programs found on
// PATH and the unit files and the wrapper taken from contrib/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/remote/door_process.h"
#include "tests/support/utf8.h"
#include "tests/support/wait_until.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;
using testsupport::ReadFile;

const std::string kBuild = GLYPH_BUILD_DIR;
const std::string kContrib = std::string(GLYPH_SOURCE_DIR) + "/contrib";
// The paths the unit files and the inetd line name, which the tests put
// in scratch folders.
const std::string kInstalledDoor = "/usr/local/bin/glyphrack";
const std::string kStateFolder = "/var/lib/glyphrack";
const std::string kConfigFolder = "/etc/glyphrack";

// Long enough for a loaded machine and the sanitizers.
constexpr std::chrono::milliseconds kCallerWait = 30s;
// A clock pinned to the start of a minute, so the minutes left do not
// depend on when the test runs.
const std::string kPinnedClock = "VPC_CLOCK=1996-12-21T12:00:00";

// The built programs first on PATH, as installed ones would be.
std::string PathWithPrograms() {
  return "PATH=" + kBuild + "/wall:" + kBuild + "/tools/pcefile:/usr/bin:/bin";
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every NAME=VALUE line's value, in order.
std::vector<std::string> UnitValues(const std::string& unit, const std::string& name) {
  std::vector<std::string> values;
  for (const std::string& line : testsupport::Lines(unit)) {
    if (line.starts_with(name + "=")) values.push_back(line.substr(name.size() + 1));
  }
  return values;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The installed paths of a contrib file's text made the test's.
std::string Localised(std::string text, const std::string& state, const std::string& config) {
  for (const auto& [from, to] :
       {std::pair{kInstalledDoor, kBuild + "/wall/glyphrack"}, std::pair{kStateFolder, state},
        std::pair{kConfigFolder, config}}) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

// A BBS's node folder and the door's own folder, which every node shares.
struct Board {
  NodeFolder door;  // the door's working directory: the wall is here
  testsupport::ScratchFolder bbs{"glybbs"};
  std::string Log() const { return ReadFile(door.File("glyphrack.log")); }
};

// DOOR.SYS as a BBS writes it for a caller on COMn: (52 lines, CR LF).
std::string DoorSys(const std::string& comPort) {
  std::string lines[52] = {comPort + ":", "38400", "8", "3", "38400",
                           "Y",           "N",     "Y", "Y", "Mona Wells"};
  lines[18] = "44";  // minutes left
  lines[19] = "GR";
  lines[35] = "Moonbeam";
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// DOOR32.SYS as a BBS writes it for a telnet caller on the handle.
std::string Door32Sys(int handle) {
  return "2\r\n" + std::to_string(handle) +
         "\r\n38400\r\nHarbour Light BBS\r\n42\r\nAlice Liddell\r\nWhiteRabbit\r\n110\r\n57\r\n"
         "1\r\n2\r\n";
}

// What a pipe holds until its writers have gone, waiting at most kCallerWait
// for each part.
std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(kCallerWait.count())) <= 0) break;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  return text;
}

// A listening loopback socket and its port.
struct Listener {
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 4);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
  }
  ~Listener() { close(fd); }
  int Connect() const {
    int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(caller);
      return -1;
    }
    return caller;
  }
  int fd = -1;
  uint16_t port = 0;
};

// A caller who waits for the prompt and types a line and Enter.
void AddLine(CallerScreen& caller, const std::string& line) {
  ASSERT_TRUE(caller.WaitFor(">", kCallerWait)) << caller.seen();
  ASSERT_TRUE(caller.Type(line + "\r")) << caller.seen();
}

// Recipe 1: the BBS's standard I/O mode behind an SSH or rlogin front end:
// the door's standard input and output are the caller's pty, which is also
// its controlling terminal and standard error.
TEST(BbsRecipes, AStdioDoorBehindAFrontEnd) {
  Board board;
  std::string dropFile = board.bbs / "DOOR.SYS";
  WriteHostFile(dropFile, DoorSys("COM1"));
  std::string command =
      "cd " + Quoted(board.door.path) +
      " && VPC_COM1=stdio,utf8 VPC_LOG=glyphrack.log glyphrack --dropfile=" + Quoted(dropFile);
  testsupport::ProcessSpec spec = testsupport::ShellCommand(command);
  spec.environment = {PathWithPrograms(), kPinnedClock};
  DoorChild door = testsupport::StartOnTerminal(spec, 24, 80);
  ASSERT_TRUE(door.running());
  CallerScreen caller(door.terminal());
  AddLine(caller, "over the front end");
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_EQ(board.door.LastWallLine(), "over the front end");
  // The caller's terminal got the wall in UTF-8 and nothing of a sysop's
  // screen (no alternate screen): the screen is none on a stdio line.
  EXPECT_TRUE(testsupport::ValidUtf8(caller.seen()));
  EXPECT_FALSE(Holds(caller.seen(), "\x1b[?1049h")) << caller.seen();
  std::string log = board.Log();
  EXPECT_TRUE(Holds(log, "start: node 3, caller \"Moonbeam\", line COM1, 44 minutes")) << log;
  EXPECT_TRUE(Holds(log, "end: error level 0")) << log;
  // The BBS's file stays as it wrote it.
  EXPECT_EQ(ReadFile(dropFile), DoorSys("COM1"));
}

// A DOOR.SYS naming a port the door has no line for in its tables: the
// serial library's status 8901 (a value out of range), error level 197.
TEST(BbsRecipes, AStdioDoorOnAPortOutsideOneToEight) {
  Board board;
  std::string dropFile = board.bbs / "DOOR.SYS";
  WriteHostFile(dropFile, DoorSys("COM9"));
  std::string command =
      "cd " + Quoted(board.door.path) +
      " && VPC_COM1=stdio VPC_LOG=glyphrack.log glyphrack --dropfile=" + Quoted(dropFile);
  testsupport::ProcessSpec spec = testsupport::ShellCommand(command);
  spec.environment = {PathWithPrograms()};
  spec.stdinFd = testsupport::kNullFd;
  spec.stdoutFd = testsupport::kNullFd;
  EXPECT_EQ(testsupport::RunProgram(spec), 197);
  std::string log = board.Log();
  EXPECT_TRUE(Holds(log, "Failed to open port...")) << log;
  EXPECT_TRUE(Holds(log, "end: error level 197")) << log;
}

// Recipe 2: a socket door. The BBS writes DOOR32.SYS naming the telnet
// socket it leaves open in the door, here as handle 7 (the BBS's own
// descriptor 3 moved there, as a BBS with other descriptors open has it).
TEST(BbsRecipes, ASocketDoorWithDoor32Sys) {
  Board board;
  std::string dropFile = board.bbs / "door32.sys";
  WriteHostFile(dropFile, Door32Sys(7));
  std::string command = "cd " + Quoted(board.door.path) +
                        " && VPC_LOG=glyphrack.log exec glyphrack --dropfile=" + Quoted(dropFile);
  TcpPair pair = LoopbackPair();
  testsupport::ProcessSpec spec = testsupport::ShellCommand(command + " 7<&3 3<&-");
  spec.environment = {PathWithPrograms(), kPinnedClock};
  spec.stdinFd = testsupport::kNullFd;
  spec.stdoutFd = testsupport::kNullFd;
  spec.passFd = pair.door;
  DoorChild door = testsupport::Start(spec);
  close(pair.door);
  CallerScreen caller(pair.caller);
  AddLine(caller, "through handle 7");
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_EQ(board.door.LastWallLine(), "through handle 7");
  close(pair.caller);
  std::string log = board.Log();
  EXPECT_TRUE(Holds(log, "start: node 2, caller \"WhiteRabbit\", line COM1, 57 minutes")) << log;

  // The same command when the BBS did not leave the socket open in the
  // door: error level 4, before anything is shown.
  spec = testsupport::ShellCommand(command);
  spec.environment = {PathWithPrograms()};
  spec.stdinFd = testsupport::kNullFd;
  spec.stdoutFd = testsupport::kNullFd;
  spec.stderrFd = testsupport::kNullFd;
  EXPECT_EQ(testsupport::RunProgram(spec), 4);
  // A drop file cut short: error level 3.
  WriteHostFile(dropFile, "0\r\n0\r\n38400\r\n");
  EXPECT_EQ(testsupport::RunProgram(spec), 3);
  EXPECT_TRUE(Holds(board.Log(), "end: error level 3")) << board.Log();
}

// Recipe 3: the door connects back to the BBS, which listens for it.
TEST(BbsRecipes, ADoorThatConnectsBack) {
  Board board;
  std::string dropFile = board.bbs / "DOOR.SYS";
  WriteHostFile(dropFile, DoorSys("COM1"));
  Listener bbs;
  std::string command = "cd " + Quoted(board.door.path) +
                        " && VPC_COM1=tcp:127.0.0.1:" + std::to_string(bbs.port) +
                        " VPC_LOG=glyphrack.log exec glyphrack --dropfile=" + Quoted(dropFile);
  testsupport::ProcessSpec spec = testsupport::ShellCommand(command);
  spec.environment = {PathWithPrograms(), kPinnedClock};
  spec.stdinFd = testsupport::kNullFd;
  spec.stdoutFd = testsupport::kNullFd;
  DoorChild door = testsupport::Start(spec);
  pollfd p{bbs.fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, int(kCallerWait.count())), 1);
  int line = accept4(bbs.fd, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(line, 0);
  CallerScreen caller(line);
  AddLine(caller, "called back");
  EXPECT_EQ(WaitForExit(door), 0);
  EXPECT_EQ(board.door.LastWallLine(), "called back");
  close(line);

  // Nobody listening: the line cannot be opened, error level 2.
  close(bbs.fd);
  bbs.fd = -1;
  spec.stderrFd = testsupport::kNullFd;
  EXPECT_EQ(testsupport::RunProgram(spec), 2);
  EXPECT_TRUE(Holds(board.Log(), "VPC_COM1: cannot connect to 127.0.0.1:")) << board.Log();
}

// Recipe 4: inetd starts one door per connection with the connection on
// standard input, output and error, as the line of contrib/inetd/inetd.conf
// says, in the root folder and with an empty environment.
TEST(BbsRecipes, OneCallerPerProcessFromInetd) {
  Board board;
  std::string config = board.bbs.path.string();
  std::filesystem::create_directories(config + "/inetd");
  std::filesystem::copy_file(kContrib + "/inetd/door32.sys", config + "/inetd/door32.sys");
  std::string inetdLine;
  for (const std::string& line : testsupport::Lines(ReadFile(kContrib + "/inetd/inetd.conf")))
    if (!line.empty() && line[0] != '#') inetdLine = line;
  std::vector<std::string> fields = Words(Localised(inetdLine, board.door.path, config));
  // service, socket type, protocol, wait, user, program, then argv[0]...
  ASSERT_GE(fields.size(), 7u) << inetdLine;
  EXPECT_EQ(fields[1], "stream");
  EXPECT_EQ(fields[3], "nowait");
  Listener inetd;
  auto serve = [&](int connection) {
    testsupport::ProcessSpec spec{.program = fields[5],
                                  .args = {fields.begin() + 7, fields.end()},
                                  .environment = std::vector<std::string>{},
                                  .folder = "/",
                                  .stdinFd = connection,
                                  .stdoutFd = connection,
                                  .stderrFd = connection};
    return testsupport::Start(spec);
  };
  // Two callers at once, each with a door of their own.
  int first = inetd.Connect();
  int second = inetd.Connect();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  int served = accept4(inetd.fd, nullptr, nullptr, SOCK_CLOEXEC);
  DoorChild firstDoor = serve(served);
  close(served);
  served = accept4(inetd.fd, nullptr, nullptr, SOCK_CLOEXEC);
  DoorChild secondDoor = serve(served);
  close(served);
  CallerScreen firstCaller(first), secondCaller(second);
  AddLine(firstCaller, "first caller");
  EXPECT_EQ(WaitForExit(firstDoor), 0);
  // The second caller hangs up at the prompt: carrier lost, 99.
  ASSERT_TRUE(secondCaller.WaitFor(">", kCallerWait)) << secondCaller.seen();
  close(second);
  EXPECT_EQ(WaitForExit(secondDoor), 99);
  EXPECT_EQ(board.door.LastWallLine(), "first caller");
  // Standard error is the caller's: the log went to the file, whole.
  EXPECT_FALSE(Holds(firstCaller.seen(), "glyphrack[")) << firstCaller.seen();
  std::string log = board.Log();
  EXPECT_TRUE(Holds(log, "caller \"Guest\"")) << log;
  EXPECT_TRUE(Holds(log, "end: error level 0")) << log;
  EXPECT_TRUE(Holds(log, "end: error level 99")) << log;
  close(first);
}

// Recipe 4 under systemd: glyphrack.socket with Accept=yes starts
// glyphrack@.service per connection, with the connection as descriptor 3.
// systemd-socket-activate does what systemd does with them.
TEST(BbsRecipes, OneCallerPerProcessFromASystemdSocketUnit) {
  std::string socketUnit = ReadFile(kContrib + "/systemd/glyphrack.socket");
  EXPECT_EQ(UnitValues(socketUnit, "Accept"), std::vector<std::string>{"yes"});
  EXPECT_EQ(UnitValues(socketUnit, "ListenStream").size(), 1u);
  if (!testsupport::HaveProgram("systemd-socket-activate"))
    GTEST_SKIP() << "no systemd-socket-activate (Debian: the systemd package)";
  Board board;
  std::string config = board.bbs.path.string();
  std::filesystem::create_directories(config + "/systemd");
  std::filesystem::copy_file(kContrib + "/systemd/door32.sys", config + "/systemd/door32.sys");
  std::string service =
      Localised(ReadFile(kContrib + "/systemd/glyphrack@.service"), board.door.path, config);
  std::vector<std::string> exec = UnitValues(service, "ExecStart");
  std::vector<std::string> folder = UnitValues(service, "WorkingDirectory");
  ASSERT_EQ(exec.size(), 1u);
  ASSERT_EQ(folder, std::vector<std::string>{board.door.path.string()});
  // The listening socket is handed to systemd-socket-activate as systemd
  // would hand it (descriptor 3, LISTEN_FDS), so no port is guessed.
  std::string command = "LISTEN_PID=$$ LISTEN_FDS=1 exec systemd-socket-activate --accept";
  for (const std::string& setting : UnitValues(service, "Environment"))
    command += " -E " + Quoted(setting);
  command += " " + exec[0];
  Listener socket;
  testsupport::ProcessSpec spec = testsupport::ShellCommand(command);
  spec.folder = folder[0];
  // systemd-socket-activate hands its children PATH, HOME and TERM and
  // what -E names, nothing else of its environment.
  spec.environment = {"PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
  spec.stdinFd = testsupport::kNullFd;
  spec.stdoutFd = testsupport::kNullFd;
  int journal[2];
  ASSERT_EQ(pipe2(journal, O_CLOEXEC), 0);
  spec.stderrFd = journal[1];
  spec.passFd = socket.fd;
  testsupport::Child activator = testsupport::Start(spec);
  close(journal[1]);
  int first = socket.Connect();
  int second = socket.Connect();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  CallerScreen firstCaller(first), secondCaller(second);
  AddLine(firstCaller, "first by systemd");
  ASSERT_TRUE(firstCaller.WaitForClose(kCallerWait));
  AddLine(secondCaller, "second by systemd");
  ASSERT_TRUE(secondCaller.WaitForClose(kCallerWait));
  // Both doors ran in the one folder: one wall.
  EXPECT_TRUE(testsupport::WaitUntil([&] {
    std::vector<std::string> lines = board.door.WallLines();
    return lines.size() == 10 && lines[8] == "first by systemd" && lines[9] == "second by systemd";
  })) << board.door.LastWallLine();
  testsupport::Stop(activator);
  // The log went to standard error, which is the journal under systemd.
  std::string logged = ReadToEnd(journal[0]);
  close(journal[0]);
  EXPECT_TRUE(Holds(logged, "start: node 1, caller \"Guest\", line COM1")) << logged;
  EXPECT_TRUE(Holds(logged, "end: error level 0")) << logged;
  close(first);
  close(second);
}

// Recipe 5: the kit's own files, written by contrib/pce-wrapper.sh with
// pcefile, for a BBS that writes no drop file the door reads. The BBS
// hands the caller's socket on as descriptor 3 (VPC_COM1=fd:3).
TEST(BbsRecipes, TheKitsOwnFilesFromAWrapper) {
  Board board;
  std::string pce = (board.bbs.path / "node5").string();
  TcpPair pair = LoopbackPair();
  testsupport::ProcessSpec spec{
      .program = kContrib + "/pce-wrapper.sh",
      .args = {"5", "40", "Back\\Slash Jones"},
      .environment = std::vector<std::string>{PathWithPrograms(), kPinnedClock, "PCEXPRESS=" + pce,
                                              "VPC_COM1=fd:3", "BBS_NAME=Harbour Light"},
      .folder = board.door.path,
      .stdinFd = testsupport::kNullFd,
      .stdoutFd = testsupport::kNullFd,
      .passFd = pair.door};
  int errors[2];
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
  spec.stderrFd = errors[1];
  DoorChild wrapper = testsupport::Start(spec);
  close(pair.door);
  close(errors[1]);
  CallerScreen caller(pair.caller);
  AddLine(caller, "by the wrapper");
  EXPECT_EQ(WaitForExit(wrapper), 0);
  EXPECT_EQ(board.door.LastWallLine(), "by the wrapper");
  std::string said = ReadToEnd(errors[0]);
  close(errors[0]);
  // The door wrote the minutes left back into the wrapper's drop file.
  EXPECT_TRUE(Holds(said, "glyphrack node 5: error level 0, timeleft=40")) << said;
  EXPECT_TRUE(Holds(said, "start: node 5, caller \"Back\\Slash Jones\"")) << said;
  close(pair.caller);
}

}  // namespace
}  // namespace remotetest
