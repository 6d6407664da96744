// A send waits for room in the transmit ring only while it can come: a lost
// carrier ends the wait with error level 99 at once, and a line that takes
// no byte for 60 seconds ends it with 99 too, so the node is never lost to a
// send that can never complete.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/port.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "pc/core/scheduler.h"
#include "pc/runtime/exit.h"
#include "pc/serial/serial.h"
#include "tests/remote/link_fixture.h"

namespace remotetest {
namespace {

constexpr int kStillWaiting = 250;  // the test's own end, long after any limit
constexpr int64_t kGiveUpNs = 600 * pc::kNsPerSecond;
constexpr int64_t kPatienceNs = 60 * pc::kNsPerSecond;
constexpr int64_t kTickNs = 54'925'000;

class SendWait : public LinkMachineTest {
 protected:
  // Writes more than the ring holds, as the door's output path does; the
  // error level the door ended with and the machine time it took.
  std::pair<int, int64_t> WriteMoreThanTheRingHolds() {
    pc::ScheduleAfter(kGiveUpNs, [] { pc::Halt(kStillWaiting); });
    int64_t start = pc::MachineNowNs();
    int level = ExitLevelOf([] {
      const PString line(std::string(200, 'w'));
      for (int i = 0; i < 40; ++i) WriteLine(line);  // 8080 bytes
    });
    return {level, pc::MachineNowNs() - start};
  }
};

// The configuration puts COM2 on IRQ 10, but the machine wires it to IRQ 3:
// no interrupt ever empties the ring, and carrier looks present forever.
TEST_F(SendWait, PortWhoseInterruptNeverComesEndsAfterSixtySeconds) {
  SetLinkFields(2, 0, 10, 0x2F8);
  auto* com2 =
      static_cast<pc::ScriptedPeer*>(pc::BindSerialLine(1, std::make_unique<pc::ScriptedPeer>()));
  com2->SetInputs({.cts = true, .dsr = true, .dcd = true});
  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  ASSERT_EQ(DoorSession.port->irqLine, 10);
  auto [level, spentNs] = WriteMoreThanTheRingHolds();
  EXPECT_EQ(level, 99);
  EXPECT_GE(spentNs, kPatienceNs - kTickNs);
  EXPECT_LT(spentNs, kPatienceNs + 2 * kTickNs);
  EXPECT_NE(ScreenText().find("Line stalled..., Exiting with error level 99."), std::string::npos)
      << ScreenText();
}

TEST_F(SendWait, CallerHoldingCtsOffEndsAfterSixtySecondsOrWhenCarrierDrops) {
  struct Case {
    const char* name;
    int64_t carrierDropsAfterNs;  // -1: it holds
    int64_t expectedNs;
    const char* localLine;
  };
  const Case cases[] = {
      {"carrier holds", -1, kPatienceNs, "Line stalled..., Exiting with error level 99."},
      {"carrier drops", 2 * pc::kNsPerSecond, 2 * pc::kNsPerSecond,
       "No carrier..., Exiting with error level 99."},
  };
  for (const Case& c : cases) {
    Boot({});
    OpenRemoteLink();
    ASSERT_NE(DoorSession.port, nullptr) << c.name;
    peer->SetInputs({.cts = false, .dsr = true, .dcd = true});
    if (c.carrierDropsAfterNs >= 0) {
      pc::ScheduleAfter(c.carrierDropsAfterNs,
                        [this] { peer->SetInputs({.cts = false, .dsr = true, .dcd = false}); });
    }
    auto [level, spentNs] = WriteMoreThanTheRingHolds();
    EXPECT_EQ(level, 99) << c.name;
    EXPECT_GE(spentNs, c.expectedNs - kTickNs) << c.name;
    EXPECT_LT(spentNs, c.expectedNs + 2 * kTickNs) << c.name;
    EXPECT_NE(ScreenText().find(c.localLine), std::string::npos) << c.name << "\n" << ScreenText();
    ShutDownRemoteLink();
  }
}

// The limit is on a wait without progress, not on the whole send: a caller
// that holds the line back for 50 seconds at a time, and lets a few bytes
// go in between, gets everything.
TEST_F(SendWait, LineThatKeepsTakingBytesIsWaitedForAsLongAsItTakes) {
  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  peer->SetInputs({.cts = false, .dsr = true, .dcd = true});
  for (int64_t at = 50; at <= 200; at += 50) {
    pc::ScheduleAfter(at * pc::kNsPerSecond,
                      [this] { peer->SetInputs({.cts = true, .dsr = true, .dcd = true}); });
    pc::ScheduleAfter(at * pc::kNsPerSecond + 20'000'000,
                      [this] { peer->SetInputs({.cts = false, .dsr = true, .dcd = true}); });
  }
  pc::ScheduleAfter(250 * pc::kNsPerSecond,
                    [this] { peer->SetInputs({.cts = true, .dsr = true, .dcd = true}); });
  auto [level, spentNs] = WriteMoreThanTheRingHolds();
  EXPECT_EQ(level, -1) << "the writes did not return";
  EXPECT_GE(spentNs, 200 * pc::kNsPerSecond);
  EXPECT_TRUE(RunUntil([&] { return peer->received().size() == 40u * 202u; }));
}

}  // namespace
}  // namespace remotetest
