// The sysop's DOS shell in the real door on a terminal under tmux: Alt-J in
// the middle of the line editor, the command interpreter's MEM, ECHO with a
// redirection, DIR and the host command, EXIT, and the door going on with
// what was typed; with a telnet caller on the line, who is told, waits and
// types on, or hangs up meanwhile. No byte from a caller's line is Alt-J.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/remote/door_process.h"
#include "tests/remote/terminal_key_forms.h"
#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;
using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::TmuxSession;
using testsupport::WaitUntil;

const std::string kDoor = std::string(GLYPH_BUILD_DIR) + "/wall/glyphrack";
constexpr int kNode = 1;
constexpr const char* kLastFrame =
    "============================================================================";
// The kit's words around the shell, and the prompt it sets for it.
constexpr const char* kLeftMessage = "SysOp has left the building...";
constexpr const char* kBackMessage = "Thnx for waiting.";
constexpr const char* kExitHint = "Type \"EXIT\" to return to MORBiN";
// MEM's lines, as DOS's MEM words them.
constexpr const char* kMemConventional = "bytes total conventional memory";
constexpr const char* kMemLargest = "largest executable program size";
constexpr const char* kMemEmsTotal = "bytes total EMS memory";
constexpr const char* kMemEmsFree = "bytes free EMS memory";
constexpr const char* kMemXmsFree = "bytes available XMS memory";
// The PC's 640 KB, and what the sysop gets back at the least: the door keeps
// under 2 KB of it and the interpreter needs little.
constexpr long kConventionalBytes = 640 * 1024;
constexpr long kLeastGivenBack = 512 * 1024;
// The settings' defaults: 4 MB of expanded and 16 MB of extended memory.
constexpr long kDefaultEmsBytes = 4096 * 1024;
constexpr long kDefaultXmsBytes = 16384 * 1024;

// A value for the shell command line, in single quotes.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The DOS name of a host folder on C:, whose root is the host's root.
std::string DosName(const std::filesystem::path& folder) {
  std::string name = "C:" + std::filesystem::canonical(folder).string();
  std::replace(name.begin(), name.end(), '/', '\\');
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return name;
}

// The number in front of a MEM line ("    583248 largest executable ..."),
// or -1 when the screen has no such line.
long MemFigure(const std::string& screen, const std::string& what) {
  for (const std::string& row : Lines(screen)) {
    size_t at = row.find(what);
    if (at != std::string::npos) {
      try {
        return std::stol(row.substr(0, at));
      } catch (...) {
        return -1;
      }
    }
  }
  return -1;
}

// The cursor's row of a terminal up to the cursor.
std::string BeforeCursor(const TmuxSession& tmux) {
  std::istringstream at(tmux.Show("#{cursor_x} #{cursor_y}"));
  size_t x = 0, y = 0;
  if (!(at >> x >> y)) return "";
  std::vector<std::string> rows = tmux.Rows();
  if (y >= rows.size()) return "";
  std::string row = rows[y];
  row.resize(std::max(row.size(), x), ' ');  // tmux leaves trailing blanks out
  return row.substr(0, x);
}

// The door on the sysop's terminal (VPC_SCREEN as it comes: tty) under
// tmux, in the node's folder with the settings as its whole environment;
// its log and exit status go to files there.
class SysopTerminal {
 public:
  SysopTerminal(const NodeFolder& folder, const std::vector<std::string>& settings)
      : log_(folder.File("door.log")),
        status_(folder.File("status")),
        tmux_(CommandLine(folder, settings), 80, 25) {}

  bool started() const { return tmux_.started(); }
  std::string Screen() const { return tmux_.Screen(); }
  bool Shows(const std::string& text) const { return tmux_.WaitForText(text); }
  void Key(const std::string& key) const { tmux_.SendKey(key); }
  std::string Show(const std::string& format) const { return tmux_.Show(format); }
  std::string Log() const { return ReadFile(log_); }

  std::string BeforeCursor() const { return remotetest::BeforeCursor(tmux_); }
  // Types the text a key at a time, each once the one before stands at the
  // cursor (the door drops keys typed ahead of the one it handles, as a PC
  // does). False when a key is not echoed in time.
  bool Type(const std::string& text) const {
    std::string typed;
    for (char c : text) {
      tmux_.SendText(std::string(1, c));
      typed += c;
      if (!WaitUntil([&] { return BeforeCursor().ends_with(typed); })) return false;
    }
    return true;
  }
  // Waits until the cursor stands right behind the text at a row's start
  // (a prompt, with nothing typed after it yet).
  bool CursorBehind(const std::string& text) const {
    return WaitUntil([&] { return BeforeCursor() == text; });
  }
  // Types a command at the interpreter's prompt, Enter, and waits for the
  // next prompt.
  bool Command(const std::string& prompt, const std::string& command) const {
    if (!CursorBehind(prompt) || !Type(command)) return false;
    tmux_.SendKey("Enter");
    return CursorBehind(prompt);
  }
  // The exit status, once the door has ended; -1 when it did not.
  int ExitStatus() const {
    if (!WaitUntil([&] { return !ReadFile(status_).empty(); }, testsupport::kExitWait)) return -1;
    return std::stoi(ReadFile(status_));
  }

 private:
  std::string CommandLine(const NodeFolder& folder, const std::vector<std::string>& settings) {
    std::string line = "cd " + Quoted(folder.path.string()) +
                       " && env -i TERM=xterm VPC_SOUND=none VPC_CLOCK=1996-12-21T12:00:00 " +
                       Quoted("VPC_LOG=" + log_);
    for (const std::string& s : settings) line += " " + Quoted(s);
    return line + " " + kDoor + " -N" + std::to_string(kNode) + "; echo $? > " + Quoted(status_) +
           "; sleep 60";
  }
  std::string log_;
  std::string status_;
  TmuxSession tmux_;
};

// How the door is swapped out while the shell runs, chosen by the settings.
struct SwapCase {
  const char* name;
  std::vector<std::string> settings;
  bool inEms, inXms, inFile;
};

// The sysop at the node's keyboard in a local visit: Alt-J in the middle
// of a line, the interpreter in the door's folder with the memory the door
// gave up, a file written through a redirection, DIR, the host command on
// the sysop's terminal, EXIT, and the line finished onto the wall.
TEST(SysopShell, LocalVisitJumpsToDosAndComesBackToTheLine) {
  if (!testsupport::HaveProgram("tmux")) GTEST_SKIP() << "tmux not installed";
  for (int method = 0; method < 3; ++method) {
    NodeFolder folder;
    std::filesystem::create_directory(folder.path / "SWAP");
    const std::string swapDos = DosName(folder.path) + "\\SWAP";
    const SwapCase cases[] = {
        {"EMS", {}, true, false, false},
        {"XMS", {"VPC_EMS=0"}, false, true, false},
        {"swap file in TMP", {"VPC_EMS=0", "VPC_XMS=0", "TMP=" + swapDos}, false, false, true},
    };
    const SwapCase& c = cases[method];
    SysopTerminal sysop(folder, c.settings);
    ASSERT_TRUE(sysop.started());
    ASSERT_TRUE(sysop.Shows(kLastFrame)) << sysop.Screen();
    ASSERT_TRUE(sysop.CursorBehind("> ")) << c.name << sysop.Screen();
    ASSERT_TRUE(sysop.Type("Hello")) << c.name << sysop.Screen();

    sysop.Key("M-j");
    ASSERT_TRUE(sysop.Shows(kExitHint)) << c.name << sysop.Screen();
    const std::string prompt = DosName(folder.path) + ">";
    ASSERT_TRUE(sysop.CursorBehind(prompt)) << c.name << sysop.Screen();
    EXPECT_NE(sysop.Screen().find(kLeftMessage), std::string::npos) << c.name << sysop.Screen();

    ASSERT_TRUE(sysop.Command(prompt, "MEM")) << c.name << sysop.Screen();
    std::string mem = sysop.Screen();
    EXPECT_EQ(MemFigure(mem, kMemConventional), kConventionalBytes) << c.name << mem;
    EXPECT_GE(MemFigure(mem, kMemLargest), kLeastGivenBack) << c.name << mem;
    if (c.inEms) {
      EXPECT_EQ(MemFigure(mem, kMemEmsTotal), kDefaultEmsBytes) << c.name << mem;
      EXPECT_LT(MemFigure(mem, kMemEmsFree), kDefaultEmsBytes) << c.name << mem;
    } else {
      EXPECT_EQ(MemFigure(mem, kMemEmsTotal), -1) << c.name << ": no EMS" << mem;
    }
    if (c.inXms)
      EXPECT_LT(MemFigure(mem, kMemXmsFree), kDefaultXmsBytes) << c.name << mem;
    else if (!c.inFile)
      EXPECT_EQ(MemFigure(mem, kMemXmsFree), kDefaultXmsBytes) << c.name << mem;
    else
      EXPECT_EQ(MemFigure(mem, kMemXmsFree), -1) << c.name << ": no XMS" << mem;
    size_t swapFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path / "SWAP")) {
      ++swapFiles;
      // The image holds the door's memory from its PSP up: most of 640 KB.
      EXPECT_GE(std::filesystem::file_size(entry.path()), size_t(kLeastGivenBack)) << c.name;
    }
    EXPECT_EQ(swapFiles, c.inFile ? 1u : 0u) << c.name;

    // DOS's ECHO keeps the blank before the redirection.
    ASSERT_TRUE(sysop.Command(prompt, "ECHO hi > X.TXT")) << c.name << sysop.Screen();
    EXPECT_EQ(ReadFile(folder.path / "X.TXT"), "hi \r\n") << c.name;
    ASSERT_TRUE(sysop.Command(prompt, "DIR")) << c.name << sysop.Screen();
    bool listed = false;
    for (const std::string& row : Lines(sysop.Screen())) {
      std::istringstream words(row);
      std::string name, extension, size;
      words >> name >> extension >> size;
      if (name == "X" && extension == "TXT") listed = size == "5";
    }
    EXPECT_TRUE(listed) << c.name << sysop.Screen();

    // The host command has the terminal in its normal mode on the normal
    // screen, in the host folder of the current DOS directory, until it ends.
    ASSERT_TRUE(sysop.CursorBehind(prompt)) << c.name;
    ASSERT_TRUE(sysop.Type("LINUX echo HOST IN $(pwd -P); read a")) << c.name << sysop.Screen();
    sysop.Key("Enter");
    const std::string hostFolder = std::filesystem::canonical(folder.path).string();
    ASSERT_TRUE(sysop.Shows("HOST IN " + hostFolder)) << c.name << sysop.Screen();
    EXPECT_EQ(sysop.Show("#{alternate_on}"), "0\n") << c.name;
    EXPECT_EQ(sysop.Screen().find(kExitHint), std::string::npos) << c.name << sysop.Screen();
    sysop.Key("Enter");
    ASSERT_TRUE(sysop.CursorBehind(prompt)) << c.name << sysop.Screen();
    EXPECT_EQ(sysop.Show("#{alternate_on}"), "1\n") << c.name;
    EXPECT_EQ(sysop.Screen().find("HOST IN " + hostFolder), std::string::npos)
        << c.name << sysop.Screen();

    ASSERT_TRUE(sysop.Type("EXIT")) << c.name;
    sysop.Key("Enter");
    ASSERT_TRUE(sysop.Shows(kBackMessage)) << c.name << sysop.Screen();
    ASSERT_TRUE(sysop.CursorBehind(kBackMessage)) << c.name << sysop.Screen();
    EXPECT_TRUE(std::filesystem::is_empty(folder.path / "SWAP")) << c.name;
    ASSERT_TRUE(sysop.Type(" world")) << c.name << sysop.Screen();
    sysop.Key("Enter");
    EXPECT_EQ(sysop.ExitStatus(), 0) << c.name << sysop.Screen();
    EXPECT_EQ(folder.LastWallLine(), "Hello world") << c.name;
  }
}

// A telnet caller on a listening line, the real client under tmux of its
// own, and the sysop on the door's terminal.
struct CallWithSysop {
  NodeFolder folder;
  std::optional<SysopTerminal> sysop;
  std::optional<TmuxSession> caller;

  // The door waits for its caller; the client calls the port the door's
  // log names.
  void Start() {
    folder.WriteBbsFiles({kNode, "Ann Caller", 30, false});
    sysop.emplace(folder, std::vector<std::string>{"PCEXPRESS=" + folder.path.string(),
                                                   "VPC_COM1=listen:127.0.0.1:0"});
    ASSERT_TRUE(sysop->started());
    const std::string waiting = "waiting for a caller on 127.0.0.1:";
    ASSERT_TRUE(WaitUntil([&] { return sysop->Log().find(waiting) != std::string::npos; }))
        << sysop->Log();
    std::string log = sysop->Log();
    int port = std::stoi(log.substr(log.find(waiting) + std::string(waiting).size()));
    caller.emplace("telnet 127.0.0.1 " + std::to_string(port) + "; sleep 60", 80, 25);
    ASSERT_TRUE(caller->started());
  }
  bool CallerShows(const std::string& text) const { return caller->WaitForText(text); }
  // Types as a caller, each key once the door's echo of the one before
  // stands at the cursor of the caller's screen.
  bool CallerTypes(const std::string& text) const {
    std::string typed;
    for (char c : text) {
      caller->SendText(std::string(1, c));
      typed += c;
      if (!WaitUntil([&] { return BeforeCursor(*caller).ends_with(typed); })) return false;
    }
    return true;
  }
  // The sysop jumps to DOS: the interpreter's prompt on the sysop's screen.
  void AltJ() const {
    sysop->Key("M-j");
    ASSERT_TRUE(sysop->Shows(kExitHint)) << sysop->Screen();
    ASSERT_TRUE(sysop->CursorBehind(DosName(folder.path) + ">")) << sysop->Screen();
  }
};

// The caller reads both messages whole (on a paced line the first is still
// on its way when the shell starts), and the line typed before and after
// the shell lands on the wall.
TEST(SysopShell, TelnetCallerIsToldAndTypesOnAfterwards) {
  for (const char* program : {"tmux", "telnet"})
    if (!testsupport::HaveProgram(program)) GTEST_SKIP() << program << " not installed";
  CallWithSysop call;
  ASSERT_NO_FATAL_FAILURE(call.Start());
  ASSERT_TRUE(call.CallerShows(kLastFrame)) << call.caller->Screen();
  ASSERT_TRUE(call.CallerTypes("Hi")) << call.caller->Screen();

  ASSERT_NO_FATAL_FAILURE(call.AltJ());
  EXPECT_TRUE(call.CallerShows(kLeftMessage)) << call.caller->Screen();
  const std::string prompt = DosName(call.folder.path) + ">";
  ASSERT_TRUE(call.sysop->Command(prompt, "VER")) << call.sysop->Screen();
  EXPECT_EQ(call.caller->Screen().find(kBackMessage), std::string::npos) << call.caller->Screen();
  EXPECT_EQ(call.caller->Screen().find(prompt), std::string::npos)
      << "the interpreter is the sysop's alone" << call.caller->Screen();

  ASSERT_TRUE(call.sysop->Type("EXIT"));
  call.sysop->Key("Enter");
  EXPECT_TRUE(call.CallerShows(std::string(kLeftMessage) + kBackMessage)) << call.caller->Screen();
  ASSERT_TRUE(call.sysop->Shows(kBackMessage)) << call.sysop->Screen();
  // The editor goes on behind the message with the caller's "Hi".
  ASSERT_TRUE(call.CallerTypes(" there")) << call.caller->Screen();
  call.caller->SendKey("Enter");
  EXPECT_EQ(call.sysop->ExitStatus(), 0) << call.sysop->Screen();
  EXPECT_EQ(call.folder.LastWallLine(), "Hi there");
}

// The caller hangs up while the sysop is in the shell: back in the door,
// the next key wait finds no carrier and the door ends with 99.
TEST(SysopShell, CallerLostDuringTheShellEndsTheDoorWith99) {
  for (const char* program : {"tmux", "telnet"})
    if (!testsupport::HaveProgram(program)) GTEST_SKIP() << program << " not installed";
  CallWithSysop call;
  ASSERT_NO_FATAL_FAILURE(call.Start());
  ASSERT_TRUE(call.CallerShows(kLastFrame)) << call.caller->Screen();
  ASSERT_TRUE(call.CallerTypes("Bye")) << call.caller->Screen();
  ASSERT_NO_FATAL_FAILURE(call.AltJ());
  ASSERT_TRUE(call.CallerShows(kLeftMessage)) << call.caller->Screen();
  call.caller.reset();  // the client and its connection end with its tmux

  const std::string prompt = DosName(call.folder.path) + ">";
  ASSERT_TRUE(call.sysop->Command(prompt, "VER")) << call.sysop->Screen();
  ASSERT_TRUE(call.sysop->Type("EXIT"));
  call.sysop->Key("Enter");
  EXPECT_EQ(call.sysop->ExitStatus(), 99) << call.sysop->Screen();
  EXPECT_NE(call.sysop->Log().find("end: error level 99, carrier lost"), std::string::npos)
      << call.sysop->Log();
  EXPECT_TRUE(call.folder.DropFileWrittenBack(kNode));
  EXPECT_EQ(call.folder.WallLines(), std::vector<std::string>(10, DefaultWallLine()));
}

// Every form of Alt-J a terminal sends, over a telnet line: the door takes
// none for the sysop's key. A shell would wait for the sysop's EXIT on the
// local keyboard, where nothing is typed, and the door would not go on.
TEST(SysopShell, NoFormOfAltJFromATelnetCallerStartsTheShell) {
  NodeFolder folder;
  folder.WriteBbsFiles({kNode, "Ann Caller", 30, false});
  TcpPair pair = LoopbackPair();
  const std::string dump = folder.File("screen");
  DoorChild door = StartDoorProcess(folder, {"-N" + std::to_string(kNode)},
                                    {"PCEXPRESS=" + folder.path.string(), "VPC_COM1=fd:3",
                                     "VPC_SCREEN=dump:" + dump, "VPC_CLOCK=1996-12-21T12:00:00"},
                                    pair.door);
  close(pair.door);
  CallerScreen caller(pair.caller);
  ASSERT_TRUE(caller.WaitFor(kLastFrame) && caller.WaitFor(">")) << caller.seen();
  ASSERT_TRUE(SendEveryForm(caller)) << caller.seen();
  // The last form's Esc ends the line.
  EXPECT_EQ(WaitForExit(door), 0);
  caller.WaitForClose(2s);
  EXPECT_EQ(caller.seen().find(kLeftMessage), std::string::npos) << caller.seen();
  EXPECT_EQ(ReadFile(dump).find(kExitHint), std::string::npos) << ReadFile(dump);
  EXPECT_EQ(minibbs::MinutesLeft(folder.path.string(), kNode), 30) << "a Shift-Up reached the door";
  close(pair.caller);
}

}  // namespace
}  // namespace remotetest
