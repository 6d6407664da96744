// What the door writes last reaches a caller on a paced line before the
// line goes away: a burst's echoes when Enter ends the visit, the rest of
// the wall and the expiry line when no time is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/remote/door_process.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

constexpr int kNode = 1;
constexpr const char* kLastFrame =
    "============================================================================";
// The line editor's 73-character field drawn, the cursor back at its start.
std::string FieldDrawn() {
  std::string s;
  for (int i = 0; i < 73; ++i) s += "\x1b[1D";
  return s;
}

struct PacedCall {
  NodeFolder folder;
  TcpPair pair;
  DoorChild door;
};

// The door on COM1 at 38400 bps, paced (the default of a network line).
void StartPacedCall(PacedCall& call, int minutes, const std::vector<std::string>& settings) {
  call.folder.WriteBbsFiles({kNode, "Ann Caller", minutes, false});
  call.pair = LoopbackPair();
  std::vector<std::string> env = {"PCEXPRESS=" + call.folder.path.string(), "VPC_COM1=fd:3",
                                  "VPC_SCREEN=none"};
  env.insert(env.end(), settings.begin(), settings.end());
  call.door = StartDoorProcess(call.folder, {"-N1"}, env, call.pair.door);
  close(call.pair.door);
}

// A caller's burst of 3000 keys, then Enter: the field takes 73, and each
// key after them is echoed as a step left and the key (five bytes). Every
// echo reaches the caller before the door lets go of the line.
TEST(LastWords, EveryEchoOfABurstReachesAPacedCaller) {
  constexpr int kKeys = 3000;
  constexpr int kField = 73;
  std::string expectedEcho(kField, 'a');
  for (int i = kField; i < kKeys; ++i) expectedEcho += "\x1b[1Da";
  for (const char* uart : {"16550a", "16450"}) {
    SCOPED_TRACE(uart);
    PacedCall call;
    StartPacedCall(call, 30, {"VPC_UART=" + std::string(uart)});
    CallerScreen screen(call.pair.caller);
    ASSERT_TRUE(screen.WaitFor(kLastFrame) && screen.WaitFor(FieldDrawn())) << screen.seen();
    ASSERT_TRUE(screen.Send(std::string(kKeys, 'a') + "\r"));
    EXPECT_EQ(WaitForExit(call.door, 60s), 0);
    EXPECT_TRUE(screen.WaitForClose(30s));
    const std::string& seen = screen.seen();
    size_t echoAt = seen.find(FieldDrawn());
    ASSERT_NE(echoAt, std::string::npos);
    std::string echo = seen.substr(echoAt + FieldDrawn().size(), expectedEcho.size());
    EXPECT_TRUE(echo == expectedEcho)
        << "the caller saw " << seen.size() - echoAt - FieldDrawn().size()
        << " bytes after the field, the echo alone is " << expectedEcho.size();
    EXPECT_EQ(call.folder.LastWallLine(), std::string(kField, 'a'));
    close(call.pair.caller);
  }
}

// No time left: the first key wait ends the visit. On a clock sixty times
// as fast the ring's 1.3 s at 38400 bps pass in 22 ms of the host's time,
// and still the rest of the wall and the expiry line come before the hang-up.
TEST(LastWords, NoTimeLeftStillShowsTheWallAndTheExpiry) {
  for (bool fossil : {false, true}) {
    SCOPED_TRACE(fossil ? "FOSSIL" : "UART");
    PacedCall call;
    call.folder.WriteBbsFiles({kNode, "Ann Caller", 0, fossil});
    call.pair = LoopbackPair();
    std::vector<std::string> env = {"PCEXPRESS=" + call.folder.path.string(), "VPC_COM1=fd:3",
                                    "VPC_SCREEN=none", "VPC_CLOCK=1996-12-21T12:00:00,x60"};
    if (fossil) env.push_back("VPC_FOSSIL=on");
    call.door = StartDoorProcess(call.folder, {"-N1"}, env, call.pair.door);
    close(call.pair.door);
    CallerScreen screen(call.pair.caller);
    EXPECT_TRUE(screen.WaitForClose(30s));
    EXPECT_EQ(WaitForExit(call.door, 30s), 0);
    const std::string& seen = screen.seen();
    size_t frame = seen.find(kLastFrame);
    EXPECT_NE(frame, std::string::npos) << "the wall's last frame never came";
    EXPECT_NE(seen.find(DefaultWallLine()), std::string::npos);
    size_t expiry = seen.find("Your time limit has expired, please call back tomorrow.");
    EXPECT_NE(expiry, std::string::npos)
        << "the expiry line never came; the caller saw " << seen.size() << " bytes";
    if (frame != std::string::npos && expiry != std::string::npos) {
      EXPECT_LT(frame, expiry);
    }
    close(call.pair.caller);
  }
}

}  // namespace
}  // namespace remotetest
