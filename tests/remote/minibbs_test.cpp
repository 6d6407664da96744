// minibbs with real callers over loopback TCP: several at once on their own
// nodes sharing one wall, a caller turned away when every node is busy, and
// the Debian telnet client under tmux seeing what a caller sees.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "tests/remote/charset_fixture.h"
#include "tests/remote/door_process.h"
#include "tests/remote/minibbs_fixture.h"
#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_until.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLastFrame =
    "============================================================================";

// Where several callers wait for each other, up to a deadline: a caller that
// failed before it still arrives, and one that never comes holds the others
// only until the deadline, so no caller hangs the test.
class Rendezvous {
 public:
  Rendezvous(int callers, std::chrono::steady_clock::time_point deadline)
      : missing_(callers), deadline_(deadline) {}
  // True when every caller had arrived by the deadline.
  bool ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (--missing_ == 0) allHere_.notify_all();
    return allHere_.wait_until(lock, deadline_, [this] { return missing_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable allHere_;
  int missing_;
  std::chrono::steady_clock::time_point deadline_;
};

struct CallResult {
  bool named = false, atPrompt = false, together = false, back = false, goodbye = false;
  std::string seen;
  uint16_t localPort = 0;  // the caller's end of the connection
};

// A telnet client's answer to minibbs's offers to echo and to suppress
// go-ahead (IAC DO ECHO, IAC DO SUPPRESS-GO-AHEAD).
const std::string kTelnetAnswer = "\xff\xfd\x01\xff\xfd\x03";
// minibbs asks the terminal where its cursor is (DSR 6, ECMA-48 8.3.35)
// after a two-byte character written from column 1. A UTF-8 terminal
// reports column 2 (CPR, 8.3.14), any other column 3.
const std::string kCursorQuery = "\x1b[6n";
const std::string kUtf8TerminalAnswer = "\x1b[3;2R";
const std::string kCp437TerminalAnswer = "\x1b[3;3R";

// One caller's whole visit: name, the wall, a line, back at the board, bye.
// The caller's terminal answers minibbs's question for the cursor as a
// UTF-8 terminal does. Without a name (a board with --guests) the caller's
// terminal answers the telnet offers instead. With a rendezvous, the caller waits at the prompt
// until all are there; it arrives there even when its visit went wrong before.
CallResult Visit(const Minibbs& bbs, const std::optional<std::string>& name,
                 const std::string& line, Rendezvous* atPrompt = nullptr) {
  CallResult result;
  int fd = bbs.Connect();
  if (fd < 0) {
    if (atPrompt) atPrompt->ArriveAndWait();
    return result;
  }
  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0)
    result.localPort = ntohs(local.sin_port);
  CallerScreen screen(fd);
  result.named = screen.WaitFor(kCursorQuery) && screen.Send(kUtf8TerminalAnswer) &&
                 (name ? screen.WaitFor("Your name") && screen.Send(*name + "\r\n")
                       : screen.Send(kTelnetAnswer));
  result.atPrompt = result.named && screen.WaitFor(kLastFrame, 30s) && screen.WaitFor(">");
  result.together = atPrompt == nullptr || atPrompt->ArriveAndWait();
  if (result.atPrompt) screen.Send(line + "\r");
  result.back = result.atPrompt && screen.WaitFor(
                                       "Back at minibbs: the door ended with error "
                                       "level 0, 30 minutes left.",
                                       30s);
  if (result.back) screen.Send("n\r");
  result.goodbye = result.back && screen.WaitFor("Goodbye.") && screen.WaitForClose();
  result.seen = screen.seen();
  close(fd);
  return result;
}

TEST(Minibbs, EightCallersAtOnceShareTheWallAndNoLineIsLost) {
  NodeFolder folder;
  Minibbs bbs(folder, {"--nodes", "8"});
  ASSERT_NE(bbs.port(), 0);
  constexpr int kCallers = 8;
  std::array<CallResult, kCallers> results;
  // Eight doors at once, each with the wall as it was loaded: no caller
  // types its line before all eight are at the prompt. Each caller's own
  // waits end within 50 s, so the deadline is for a caller that never
  // returns from them.
  Rendezvous atPrompt(kCallers, std::chrono::steady_clock::now() + 60s);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      results[size_t(i)] = Visit(bbs, "Caller " + std::to_string(i),
                                 "line of caller " + std::to_string(i), &atPrompt);
    });
  }
  for (std::thread& t : callers) t.join();
  for (int i = 0; i < kCallers; ++i) {
    const CallResult& r = results[size_t(i)];
    EXPECT_TRUE(r.named && r.atPrompt && r.together && r.back && r.goodbye)
        << "caller " << i << "\n"
        << r.seen;
  }
  std::vector<std::string> lines = folder.WallLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], DefaultWallLine());
  EXPECT_EQ(lines[1], DefaultWallLine());
  std::vector<std::string> added(lines.begin() + 2, lines.end());
  std::sort(added.begin(), added.end());
  for (int i = 0; i < kCallers; ++i) {
    EXPECT_EQ(added[size_t(i)], "line of caller " + std::to_string(i));
  }
  // Each node's drop file was the caller's, written back by the door.
  for (int node = 1; node <= kCallers; ++node) {
    EXPECT_EQ(minibbs::MinutesLeft(folder.path.string(), node), 30) << node;
  }
}

TEST(Minibbs, ACallerFindingEveryNodeBusyIsTurnedAway) {
  NodeFolder folder;
  Minibbs bbs(folder, {"--nodes", "1"});
  ASSERT_NE(bbs.port(), 0);
  // The first caller is in the door: only then is the node taken.
  int first = bbs.Connect();
  CallerScreen firstScreen(first);
  ASSERT_TRUE(firstScreen.WaitFor("Your name"));
  ASSERT_TRUE(firstScreen.Send("First\r\n"));
  ASSERT_TRUE(firstScreen.WaitFor(kLastFrame, 30s)) << firstScreen.seen();
  int second = bbs.Connect();
  CallerScreen secondScreen(second);
  EXPECT_TRUE(secondScreen.WaitFor("All nodes are busy; please call again later."));
  EXPECT_TRUE(secondScreen.WaitForClose());
  close(second);
  close(first);
  // The node is free again for the next caller, once minibbs has seen the
  // first one go.
  CallResult next;
  for (int attempt = 0; attempt < 100 && !next.named; ++attempt) {
    next = Visit(bbs, "Later", "came back");
    if (!next.named) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(next.goodbye) << next.seen;
  EXPECT_EQ(folder.LastWallLine(), "came back");
}

// Every line of minibbs's log has its time, and each about a caller says
// where the caller is, from the connect to the hang-up.
TEST(Minibbs, LogLinesCarryTheTimeAndTheCallersAddress) {
  NodeFolder folder;
  Minibbs bbs(folder, {"--nodes", "1"});
  ASSERT_NE(bbs.port(), 0);
  CallResult call = Visit(bbs, "Lou Logged", "seen in the log");
  ASSERT_TRUE(call.goodbye) << call.seen;
  ASSERT_NE(call.localPort, 0);
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d minibbs: (.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(bbs.firstLogLine(), m, stamped)) << bbs.firstLogLine();
  EXPECT_EQ(m[1].str().rfind("listening on 127.0.0.1:" + std::to_string(bbs.port()), 0), 0u);
  std::vector<std::string> texts;
  for (std::optional<std::string> line; (line = bbs.NextLogLine());) {
    ASSERT_TRUE(std::regex_match(*line, m, stamped)) << *line;
    texts.push_back(m[1]);
    if (texts.back().find("disconnected") != std::string::npos) break;
  }
  const std::string caller = "127.0.0.1:" + std::to_string(call.localPort) + ": ";
  // The watch folder is "watch" in the BBS directory unless named.
  const std::string watch = std::filesystem::canonical(folder.path).string() + "/watch";
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "the sysop watches the nodes with: nodewatch " + watch,
                       caller + "connected",
                       caller + "its terminal speaks UTF-8",
                       caller + "node 1: Lou Logged opens the door, its screen on " + watch +
                           "/node1.sock",
                       caller + "node 1: the door ended with error level 0, 30 minutes left",
                       caller + "node 1: free again",
                       caller + "disconnected",
                   }));
}

TEST(Minibbs, ItsDoorsEndWhenItEnds) {
  NodeFolder folder;
  auto bbs = std::make_unique<Minibbs>(folder, std::vector<std::string>{"--guests"});
  ASSERT_NE(bbs->port(), 0);
  int fd = bbs->Connect();
  CallerScreen screen(fd);
  ASSERT_TRUE(screen.Send(kTelnetAnswer));
  ASSERT_TRUE(screen.WaitFor(kLastFrame)) << screen.seen();
  ASSERT_TRUE(screen.WaitFor(">"));
  bbs.reset();  // minibbs ends while the door waits for the caller
  EXPECT_TRUE(screen.WaitForClose()) << "the door still holds the caller";
  close(fd);
}

// Connections that send nothing hold no node: with both nodes of a
// two-node board "taken" by them, a caller still gets the door. They are
// dropped once the time to log in (given short here) is up: on a board
// that asks names, no name; with --guests, no answer to the telnet offers
// and no byte.
TEST(Minibbs, SilentConnectionsHoldNoNodeAndAreDropped) {
  for (bool guests : {false, true}) {
    const char* board = guests ? "--guests: " : "names: ";
    NodeFolder folder;
    std::vector<std::string> args = {"--nodes", "2", "--login-seconds", "1"};
    if (guests) args.push_back("--guests");
    Minibbs bbs(folder, args);
    ASSERT_NE(bbs.port(), 0) << board;
    std::vector<int> silent = {bbs.Connect(), bbs.Connect()};
    std::vector<CallerScreen> silentScreens;
    for (int fd : silent) {
      silentScreens.emplace_back(fd);
      // minibbs has taken the connection on: it greets it.
      ASSERT_TRUE(silentScreens.back().WaitFor("Welcome to minibbs")) << board;
    }
    CallResult caller =
        Visit(bbs, guests ? std::nullopt : std::optional<std::string>("Caller"), "got a node");
    EXPECT_TRUE(caller.goodbye) << board << caller.seen;
    EXPECT_EQ(folder.LastWallLine(), "got a node") << board;
    for (CallerScreen& screen : silentScreens) {
      EXPECT_TRUE(screen.WaitForClose(10s)) << board << "a silent connection stays";
      EXPECT_NE(screen.seen().find("Time is up; please call again."), std::string::npos) << board;
    }
    for (int fd : silent) close(fd);
  }
}

// A line typed at the caller's terminal, ended with Enter.
void Type(const testsupport::TmuxSession& caller, const std::string& line) {
  caller.SendText(line);
  caller.SendKey("Enter");
}

// The caller's own terminal program: what it shows is the wall as the
// sysop's screen has it, row under row, and the typed line after "> ".
TEST(Minibbs, TelnetClientUnderTmuxSeesTheWall) {
  if (!testsupport::HaveProgram("telnet") || !testsupport::HaveProgram("tmux"))
    GTEST_SKIP() << "needs telnet and tmux";
  NodeFolder folder;
  Minibbs bbs(folder, {"--nodes", "2"});
  ASSERT_NE(bbs.port(), 0);
  // The caller's terminal, 80 by 25.
  testsupport::TmuxSession caller("telnet 127.0.0.1 " + std::to_string(bbs.port()), 80, 25);
  ASSERT_TRUE(caller.WaitForText("Your name (Enter for a guest name):"));
  Type(caller, "Tess Telnet");
  ASSERT_TRUE(caller.WaitForText(kLastFrame));
  ASSERT_TRUE(caller.WaitForText(">"));  // capture-pane drops trailing blanks
  Type(caller, "typed in telnet");
  ASSERT_TRUE(
      caller.WaitForText("Back at minibbs: the door ended with error level 0, 30 minutes left."));

  std::vector<std::string> rows = caller.Rows();
  auto header = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
    return row.rfind("gLYPHrACK v1.o by tWIGmOTH of bRAMBLEs [bRL]!", 0) == 0;
  });
  ASSERT_NE(header, rows.end());
  size_t top = size_t(header - rows.begin());
  ASSERT_GE(rows.size(), top + 14);
  EXPECT_EQ(rows[top + 1], kLastFrame);
  for (size_t i = 2; i <= 11; ++i) {
    EXPECT_EQ(rows[top + i].rfind(DefaultWallLine(), 0), 0u) << rows[top + i];
  }
  EXPECT_EQ(rows[top + 12], kLastFrame);
  EXPECT_EQ(rows[top + 13].rfind("> typed in telnet", 0), 0u) << rows[top + 13];
  EXPECT_EQ(folder.LastWallLine(), "typed in telnet");
  // The name typed at the board reached the door in the drop file.
  std::string record = testsupport::ReadFile(minibbs::DropFilePath(folder.path.string(), 1));
  ASSERT_GT(record.size(), 12u);
  EXPECT_EQ(record.substr(0, 12), "\x0bTess Telnet");
}

// The caller's name as the drop file keeps it: a length byte, then the name.
std::string DropFileName(const NodeFolder& folder, int node) {
  std::ifstream drop(minibbs::DropFilePath(folder.path.string(), node), std::ios::binary);
  std::string record((std::istreambuf_iterator<char>(drop)), std::istreambuf_iterator<char>());
  if (record.empty()) return "";
  return record.substr(1, size_t(uint8_t(record[0])));
}

// A call to a board with one node, its wall's last line drawn in code page
// 437: the terminal answers minibbs's question for the cursor (or not, or
// late: once the name prompt is there), gives its name and a line.
struct ProbedCall {
  std::string seen;
  bool done = false;
};
ProbedCall CallWithTerminal(const NodeFolder& folder, const std::vector<std::string>& args,
                            const std::optional<std::string>& answer, bool late) {
  WriteWall(folder, kBoxLine);
  std::vector<std::string> all = {"--nodes", "1"};
  all.insert(all.end(), args.begin(), args.end());
  Minibbs bbs(folder, all);
  ProbedCall call;
  int fd = bbs.Connect();
  if (fd < 0) return call;
  CallerScreen screen(fd);
  if (answer && !late) screen.WaitFor(kCursorQuery) && screen.Send(*answer);
  bool named = screen.WaitFor("Your name");
  if (answer && late) screen.Send(*answer);
  call.done = named && screen.Send("Cora\r\n") && screen.WaitFor(kLastFrame) &&
              screen.WaitFor(">") && screen.Send("x\r") && screen.WaitFor("Back at minibbs") &&
              screen.WaitFor("Open the door again (y/N)? ") && screen.Send("n") &&
              screen.WaitFor("Goodbye.");
  call.seen = screen.seen();
  close(fd);
  return call;
}

// Before the name prompt minibbs finds out whether the terminal speaks
// UTF-8 and tells the door; the answer never becomes part of the name.
TEST(Minibbs, FindsOutWhetherTheTerminalSpeaksUtf8) {
  struct Case {
    const char* what;
    std::optional<std::string> answer;
    bool late;
    bool utf8;
  };
  const Case cases[] = {
      {"moved one column: UTF-8", kUtf8TerminalAnswer, false, true},
      {"moved two columns: code page 437", kCp437TerminalAnswer, false, false},
      {"no answer: code page 437", std::nullopt, false, false},
      {"an answer after the time: code page 437", kUtf8TerminalAnswer, true, false},
  };
  for (const Case& c : cases) {
    NodeFolder folder;
    ProbedCall call = CallWithTerminal(folder, {}, c.answer, c.late);
    ASSERT_TRUE(call.done) << c.what << "\n" << call.seen;
    const std::string& seen = call.seen;
    // The probe, "e" acute in UTF-8 and DSR 6, is erased before the prompt.
    size_t probe = seen.find("\xC3\xA9\x1b[6n");
    size_t erase = seen.find("\r\x1b[K", probe);
    size_t prompt = seen.find("Your name");
    EXPECT_NE(probe, std::string::npos) << c.what;
    EXPECT_LT(erase, prompt) << c.what;
    EXPECT_EQ(DropFileName(folder, 1), "Cora") << c.what;
    EXPECT_NE(seen.find(c.utf8 ? kBoxLineUtf8 : kBoxLine), std::string::npos) << c.what;
    EXPECT_EQ(seen.find(c.utf8 ? kBoxLine : kBoxLineUtf8), std::string::npos) << c.what;
    if (c.utf8) {
      EXPECT_TRUE(ValidUtf8(seen.substr(erase))) << c.what;
    }
  }
}

// --charset settles it without asking the terminal.
TEST(Minibbs, CharsetOptionDecidesWithoutAsking) {
  for (bool utf8 : {true, false}) {
    NodeFolder folder;
    ProbedCall call =
        CallWithTerminal(folder, {"--charset", utf8 ? "utf8" : "cp437"}, std::nullopt, false);
    ASSERT_TRUE(call.done) << utf8 << "\n" << call.seen;
    EXPECT_EQ(call.seen.find(kCursorQuery), std::string::npos) << utf8;
    EXPECT_NE(call.seen.find(utf8 ? kBoxLineUtf8 : kBoxLine), std::string::npos) << utf8;
  }
}

// Everything a connection brings, telnet commands included, until the text
// is among it or the time is up (false).
bool ReadRawUntil(int fd, std::string& raw, const std::string& text,
                  std::chrono::milliseconds limit = 10s) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (raw.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= until) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    raw.append(buffer, size_t(n));
  }
  return true;
}

// The door's telnet is asked to stop echoing and does (IAC WONT ECHO): a
// telnet client would now be in line mode. When the door has ended,
// minibbs offers to echo and to suppress go-ahead again before it asks.
TEST(Minibbs, AfterTheDoorCharacterModeIsOfferedAgain) {
  NodeFolder folder;
  Minibbs bbs(folder, {"--nodes", "1", "--charset", "cp437"});
  int fd = bbs.Connect();
  ASSERT_GE(fd, 0);
  std::string raw;
  ASSERT_TRUE(ReadRawUntil(fd, raw, "Your name"));
  ASSERT_EQ(write(fd, "Dee\r\n", 5), 5);
  ASSERT_TRUE(ReadRawUntil(fd, raw, kLastFrame)) << raw;
  ASSERT_TRUE(ReadRawUntil(fd, raw, ">"));
  // IAC DO ECHO, then IAC DONT ECHO (RFC 857).
  ASSERT_EQ(write(fd, "\xff\xfd\x01\xff\xfe\x01", 6), 6);
  const std::string wontEcho = "\xff\xfc\x01";
  ASSERT_TRUE(ReadRawUntil(fd, raw, wontEcho)) << "the door's telnet turned echo off";
  size_t doorSaid = raw.find(wontEcho);
  ASSERT_EQ(write(fd, "x\r", 2), 2);
  ASSERT_TRUE(ReadRawUntil(fd, raw, "Open the door again (y/N)? ")) << raw;
  // IAC WILL ECHO IAC WILL SUPPRESS-GO-AHEAD, before minibbs speaks again.
  size_t offer = raw.find("\xff\xfb\x01\xff\xfb\x03", doorSaid);
  size_t back = raw.find("Back at minibbs", doorSaid);
  EXPECT_NE(offer, std::string::npos);
  EXPECT_LT(offer, back);
  ASSERT_EQ(write(fd, "n", 1), 1);
  EXPECT_TRUE(ReadRawUntil(fd, raw, "Goodbye."));
  close(fd);
}

// "y" and Enter out of habit: the Enter goes with the answer, and the door
// opened again does not take it for an empty line.
TEST(Minibbs, AnEnterAfterTheOneKeyAnswerStaysWithIt) {
  NodeFolder folder;
  Minibbs bbs(folder, {"--nodes", "1", "--charset", "cp437"});
  int fd = bbs.Connect();
  ASSERT_GE(fd, 0);
  CallerScreen screen(fd);
  ASSERT_TRUE(screen.WaitFor("Your name") && screen.Send("Ed\r\n"));
  ASSERT_TRUE(screen.WaitFor(kLastFrame) && screen.WaitFor(">") && screen.Send("first\r"));
  ASSERT_TRUE(screen.WaitFor("Open the door again (y/N)? ") && screen.Send("y\r\n"));
  // The wall shown again holds the first line, with its four blanks.
  ASSERT_TRUE(screen.WaitFor("first    \r")) << screen.seen();
  ASSERT_TRUE(screen.Send("again\r"));
  // Back at minibbs the second time.
  auto times = [&](const std::string& text) {
    int n = 0;
    for (size_t at = screen.seen().find(text); at != std::string::npos;
         at = screen.seen().find(text, at + 1))
      ++n;
    return n;
  };
  auto until = std::chrono::steady_clock::now() + 30s;
  while (times("Open the door again (y/N)? ") < 2 && !screen.closed() &&
         std::chrono::steady_clock::now() < until)
    screen.WaitFor("Goodbye.", 20ms);  // reads what has come meanwhile
  ASSERT_EQ(times("Open the door again (y/N)? "), 2) << screen.seen();
  std::vector<std::string> lines = folder.WallLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], "first");
  EXPECT_EQ(lines[9], "again");
  close(fd);
}

// The system's telnet client under tmux, a terminal that speaks UTF-8:
// minibbs finds that out, the door draws in UTF-8 from the top row, and
// after the door one key without Enter answers "Open the door again".
TEST(Minibbs, TelnetClientAnswersTheDoorAgainWithOneKey) {
  if (!testsupport::HaveProgram("telnet") || !testsupport::HaveProgram("tmux"))
    GTEST_SKIP() << "needs telnet and tmux";
  NodeFolder folder;
  WriteWall(folder, kBoxLine);
  Minibbs bbs(folder, {"--nodes", "1"});
  ASSERT_NE(bbs.port(), 0);
  // The pane stays when telnet has ended, for its last words to be read.
  testsupport::TmuxSession caller("telnet 127.0.0.1 " + std::to_string(bbs.port()) + "; sleep 60",
                                  80, 25);
  ASSERT_TRUE(caller.WaitForText("Your name (Enter for a guest name):"));
  Type(caller, "Tess Telnet");
  ASSERT_TRUE(caller.WaitForText(kLastFrame));
  ASSERT_TRUE(caller.WaitForText(">"));
  std::vector<std::string> rows = caller.Rows();
  ASSERT_FALSE(rows.empty());
  // The clear homed the cursor: the wall starts on the top row.
  EXPECT_EQ(rows[0], "gLYPHrACK v1.o by tWIGmOTH of bRAMBLEs [bRL]!");
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
    return row.rfind(kBoxLineUtf8, 0) == 0;
  })) << "box drawing in UTF-8";

  Type(caller, "first line");
  ASSERT_TRUE(caller.WaitForText("Open the door again (y/N)?"));
  caller.SendText("y");
  // Only the door's clear takes the question off the screen.
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    std::vector<std::string> shown = caller.Rows();
    return !shown.empty() && std::none_of(shown.begin(), shown.end(), [](const std::string& row) {
      return row.find("Open the door again (y/N)?") != std::string::npos;
    });
  })) << "one key was not enough";
  ASSERT_TRUE(caller.WaitForText(">"));
  Type(caller, "second line");
  ASSERT_TRUE(caller.WaitForText("Open the door again (y/N)?"));
  caller.SendText("n");
  EXPECT_TRUE(caller.WaitForText("Goodbye."));
  EXPECT_TRUE(caller.WaitForText("Connection closed by foreign host."));
  std::vector<std::string> lines = folder.WallLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], "first line");
  EXPECT_EQ(lines[9], "second line");
}

}  // namespace
}  // namespace remotetest
