// The door as the BBS starts it for a remote caller, with COM1 on a real
// peer: a loopback TCP caller speaking telnet, through the machine's modem
// and either driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/remote/door_process.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr int kNode = 1;
constexpr const char* kLastFrame =
    "============================================================================";

struct DoorCall {
  NodeFolder folder;
  TcpPair pair;
  DoorChild door;
  int keptDoorEnd = -1;  // a second hold on the door's end, as a BBS keeps one
};

// The node's files, then the door with COM1 on a loopback connection.
void StartCall(DoorCall& call, const std::vector<std::string>& extraSettings = {},
               bool fossil = false, bool keepDoorEnd = false) {
  call.folder.WriteBbsFiles({kNode, "Ann Caller", 30, fossil});
  call.pair = LoopbackPair();
  std::vector<std::string> env = {"PCEXPRESS=" + call.folder.path.string(), "VPC_COM1=fd:3",
                                  "VPC_SCREEN=none", "VPC_CLOCK=1996-12-21T12:00:00"};
  if (fossil) env.push_back("VPC_FOSSIL=on");
  env.insert(env.end(), extraSettings.begin(), extraSettings.end());
  call.door = StartDoorProcess(call.folder, {"-N1"}, env, call.pair.door);
  if (keepDoorEnd)
    call.keptDoorEnd = call.pair.door;
  else
    close(call.pair.door);
}

void EndCall(DoorCall& call) {
  close(call.pair.caller);
  if (call.keptDoorEnd >= 0) close(call.keptDoorEnd);
}

// The wall and the prompt have reached the caller.
bool AtPrompt(CallerScreen& screen) {
  if (!screen.WaitFor(kLastFrame)) return false;
  return screen.WaitFor(">");
}

TEST(DoorCall, TelnetCallerSeesTheWallAndAddsALine) {
  for (bool fossil : {false, true}) {
    DoorCall call;
    StartCall(call, {}, fossil);
    CallerScreen screen(call.pair.caller);
    ASSERT_TRUE(AtPrompt(screen)) << (fossil ? "FOSSIL: " : "UART: ") << screen.seen();
    EXPECT_NE(screen.seen().find("gLYPHrACK v1.o by tWIGmOTH of bRAMBLEs [bRL]!"),
              std::string::npos);
    EXPECT_NE(screen.seen().find(DefaultWallLine()), std::string::npos);
    EXPECT_NE(screen.seen().find("\x1b[2J"), std::string::npos) << "ANSI reaches the caller";
    ASSERT_TRUE(screen.Send("Hello from afar\r"));
    EXPECT_EQ(WaitForExit(call.door), 0);
    EXPECT_TRUE(screen.WaitFor("Hello from afar")) << "the echo";
    std::vector<std::string> lines = call.folder.WallLines();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.back(), "Hello from afar");
    EXPECT_TRUE(call.folder.DropFileWrittenBack(kNode));
    EXPECT_EQ(minibbs::MinutesLeft(call.folder.path.string(), kNode), 30);
    EndCall(call);
  }
}

// Home and End in one segment, Left split across three with 30 ms after the
// escape; the editor overwrites, so "abc" Home X End Y Left Q is "XbcQ".
TEST(DoorCall, CursorKeysWorkWhetherWholeOrSplit) {
  DoorCall call;
  StartCall(call);
  CallerScreen screen(call.pair.caller);
  ASSERT_TRUE(AtPrompt(screen)) << screen.seen();
  screen.Send("abc\x1b[HX\x1b[KY");
  std::this_thread::sleep_for(50ms);
  screen.Send("\x1b");
  std::this_thread::sleep_for(30ms);
  screen.Send("[");
  std::this_thread::sleep_for(3ms);
  screen.Send("D");
  std::this_thread::sleep_for(20ms);
  screen.Send("Q\r");
  ASSERT_EQ(WaitForExit(call.door), 0);
  screen.WaitForClose(2s);
  EXPECT_EQ(call.folder.LastWallLine(), "XbcQ") << screen.seen().substr(screen.seen().size() - 200);
  EndCall(call);
}

// A terminal-type subnegotiation far longer than any real one, sent at the
// prompt: it is taken out of the stream, and only what follows its end is
// the caller's line.
TEST(DoorCall, AnOverlongSubnegotiationIsNoInput) {
  DoorCall call;
  StartCall(call);
  CallerScreen screen(call.pair.caller);
  ASSERT_TRUE(AtPrompt(screen)) << screen.seen();
  // IAC SB TERMINAL-TYPE IS, 1,100 bytes, IAC SE (RFC 1091).
  const std::string sub = "\xff\xfa\x18"s + '\0' + std::string(1100, 'Q') + "\xff\xf0";
  ASSERT_TRUE(screen.Send(sub + "ok\r"));
  ASSERT_EQ(WaitForExit(call.door), 0);
  EXPECT_EQ(call.folder.LastWallLine(), "ok");
  EndCall(call);
}

// A caller types "+++" with a pause of more than the modem's guard time
// (S12: 50 fiftieths, 1 s) on both sides, and the door echoes it so. On a
// network line that echo is only text: the call stays up and the line
// editor takes what follows. With ",escape" the modem escapes as a Hayes
// modem does: its "OK" ends the line, and what the caller types next does
// not reach the door.
TEST(DoorCall, PlusesEchoedBetweenPausesAreTextUnlessTheEscapeIsOn) {
  constexpr auto kMoreThanTheGuardTime = 1500ms;
  for (bool escape : {false, true}) {
    const char* line = escape ? "fd:3,escape: " : "fd:3: ";
    DoorCall call;
    // A later setting of the same name wins over StartCall's own.
    StartCall(call, {escape ? "VPC_COM1=fd:3,escape" : "VPC_COM1=fd:3"});
    CallerScreen screen(call.pair.caller);
    ASSERT_TRUE(AtPrompt(screen)) << line << screen.seen();
    std::this_thread::sleep_for(kMoreThanTheGuardTime);
    size_t mark = screen.seen().size();
    ASSERT_TRUE(screen.Send("+++"));
    ASSERT_TRUE(screen.WaitFor("+++")) << line << "the echo";
    EXPECT_NE(screen.seen().find("+++", mark), std::string::npos) << line;
    std::this_thread::sleep_for(kMoreThanTheGuardTime);
    ASSERT_TRUE(screen.Send("ok\r"));
    ASSERT_EQ(WaitForExit(call.door), 0) << line;
    EXPECT_EQ(call.folder.LastWallLine(), escape ? "+++" : "+++ok") << line;
    EXPECT_FALSE(screen.closed()) << line;
    EndCall(call);
  }
}

// The caller goes away: at the prompt, in the middle of the wall's output
// on a paced line, and at the More prompt of a file the sysop shows (Alt-T).
// The door ends with 99, the drop file is written back and the wall file
// keeps its ten lines.
TEST(DoorCall, CarrierLostEndsWith99AndLeavesTheFilesWhole) {
  enum class Where { kPrompt, kWall, kMore };
  struct Case {
    const char* name;
    Where where;
  };
  for (Case c : {Case{"at the prompt", Where::kPrompt}, Case{"during the wall", Where::kWall},
                 Case{"at the More prompt", Where::kMore}}) {
    DoorCall call;
    std::vector<std::string> settings = {c.where == Where::kWall ? "VPC_UART_PACING=on"
                                                                 : "VPC_UART_PACING=off"};
    if (c.where == Where::kMore) {
      std::ofstream file(call.folder.File("NEWS.TXT"), std::ios::binary);
      for (int i = 1; i <= 60; ++i) file << "News item " << i << "\r\n";
      settings.push_back("VPC_KEYS={Alt-T}" + call.folder.File("NEWS.TXT") + "{Enter}");
    }
    StartCall(call, settings);
    CallerScreen screen(call.pair.caller);
    switch (c.where) {
      case Where::kPrompt:
        ASSERT_TRUE(AtPrompt(screen)) << c.name;
        screen.Send("half a li");
        ASSERT_TRUE(screen.WaitFor("half a li")) << c.name;
        break;
      case Where::kWall:
        ASSERT_TRUE(screen.WaitFor("gLYPHrACK")) << c.name;
        break;
      case Where::kMore:
        ASSERT_TRUE(screen.WaitFor("More [Y/n] >")) << c.name << screen.seen();
        EXPECT_EQ(screen.seen().find("News item 40"), std::string::npos) << "one page only";
        break;
    }
    bool sawPrompt = screen.seen().find(kLastFrame) != std::string::npos;
    close(call.pair.caller);
    EXPECT_EQ(WaitForExit(call.door), 99) << c.name;
    if (c.where == Where::kWall) {
      EXPECT_FALSE(sawPrompt) << "the caller left before the wall was out";
    }
    EXPECT_TRUE(call.folder.DropFileWrittenBack(kNode)) << c.name;
    std::vector<std::string> lines = call.folder.WallLines();
    EXPECT_EQ(lines, std::vector<std::string>(10, DefaultWallLine())) << c.name;
  }
}

// The door ends the call by DTR (here the inactivity time-out, on a clock
// running 200 times as fast): the modem drops the caller even though the
// BBS still holds the connection. A normal end leaves the caller there.
TEST(DoorCall, HangUpByDtrDropsTheCallerANormalEndKeepsIt) {
  {
    DoorCall call;
    StartCall(call, {"VPC_CLOCK=1996-12-21T12:00:00,x200"}, false, true);
    CallerScreen screen(call.pair.caller);
    ASSERT_TRUE(screen.WaitFor("MORBiN: Inactivity occured at", 20s)) << screen.seen();
    EXPECT_TRUE(screen.WaitForClose(5s)) << "the hang-up drops the connection";
    EXPECT_EQ(WaitForExit(call.door), 0);
    EXPECT_TRUE(call.folder.DropFileWrittenBack(kNode));
    EndCall(call);
  }
  {
    DoorCall call;
    StartCall(call, {}, false, true);
    CallerScreen screen(call.pair.caller);
    ASSERT_TRUE(AtPrompt(screen));
    screen.Send("still here\r");
    EXPECT_EQ(WaitForExit(call.door), 0);
    EXPECT_FALSE(screen.WaitForClose(300ms)) << "the BBS keeps the caller after a normal end";
    EndCall(call);
  }
}

}  // namespace
}  // namespace remotetest
