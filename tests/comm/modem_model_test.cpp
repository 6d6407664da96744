// The command layer against the machine's Hayes modem on COM1.
#include <gtest/gtest.h>

#include <memory>

#include "comm/modem.h"
#include "pc/core/scheduler.h"
#include "pc/serial/modem.h"
#include "tests/support/serial/scripted_network.h"
#include "uart_fixture.h"

namespace {

class ModemModelTest : public commtest::UartMachineTest {
 protected:
  void SetUp() override {
    commtest::UartMachineTest::SetUp();
    // A Hayes modem with its "+++" escape, as a line with ",escape" has it.
    Plug(pc::ModemOptions{.escape = true});
    ComPort* opened = nullptr;
    PortDriver.OpenPortFull(opened, 0, 38400, kParityNone, 8, 1, 1000, 1000, DefaultPortFlags);
    ASSERT_EQ(CommStatus, 0);
    port = opened;
    CreateModem(modem, *port);
    ASSERT_NE(modem, nullptr);
  }
  // A new modem on COM1, with a new network line behind it.
  void Plug(pc::ModemOptions options, bool callerOnline = false) {
    auto owned = std::make_unique<pc::ScriptedNetwork>(callerOnline);
    network = owned.get();
    hayes = static_cast<pc::Modem*>(
        pc::BindSerialLine(0, std::make_unique<pc::Modem>(std::move(owned), options)));
  }
  // An incoming call; its RING report has reached the receive ring when this
  // returns, so the next command's flush drops it.
  void RingUntilReported() {
    network->Call();
    ASSERT_TRUE(commtest::RunUntil([&] { return hayes->ringing(); }));
    commtest::RunUntil([] { return false; }, 20'000'000);
    ASSERT_GT(port->rxCount, 0);
  }
  void TearDown() override {
    DisposeModem(modem);
    commtest::UartMachineTest::TearDown();
  }
  pc::ScriptedNetwork* network = nullptr;
  pc::Modem* hayes = nullptr;
  ComPort* port = nullptr;
  HayesModem* modem = nullptr;
};

TEST_F(ModemModelTest, CommandsGetTheirAnswersInBothForms) {
  SendModemCommand(*modem, kModemReset, kNoArgument);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(modem->lastResponse, "OK");
  EXPECT_TRUE(modem->verboseResponse);

  SendModemCommand(*modem, 14, 0);  // ATV0: numeric answers from now on
  EXPECT_EQ(CommStatus, 0);
  SendModemCommand(*modem, kModemHook, 0);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_FALSE(modem->verboseResponse);
  EXPECT_EQ(modem->lastNumericCode, 0);
}

TEST_F(ModemModelTest, AnswersACallAndHangsUpThroughTheEscape) {
  RingUntilReported();
  SendModemCommand(*modem, kModemAnswer, kNoArgument);
  EXPECT_EQ(CommStatus, kModemConnect);
  EXPECT_EQ(modem->connectSpeed, 38400);
  EXPECT_TRUE(hayes->online());
  EXPECT_TRUE(CarrierDetect(*port));

  HangUp(*modem, 0, false);
  EXPECT_EQ(CommStatus, 0) << modem->lastResponse.str();
  EXPECT_EQ(modem->lastResponse, "OK");
  EXPECT_FALSE(hayes->connected());
  EXPECT_EQ(modem->connectSpeed, 0);
  ASSERT_TRUE(commtest::RunUntil([&] { return !CarrierDetect(*port); }));
}

// The escape on its own: a modem that takes it answers OK after its guard
// time, and the status is 0, with the modem in command mode, where ATO
// brings the call back (CONNECT: 9941). A modem without the escape never
// answers and stays online: the status is the time-out, 2923 reported
// (12923). A remote that echoes the pluses changes neither.
TEST_F(ModemModelTest, EscapeStatusSaysWhetherTheModemTookIt) {
  // The pluses leave after the first guard time (27 ticks, 1.48 s) and the
  // short wait before a transmission (2 ticks); the modem's guard time
  // (1 s) runs from the last one. The echo comes in between.
  constexpr int64_t kEchoAfterNs = 2 * pc::kNsPerSecond;
  struct Case {
    const char* name;
    bool escape;
    bool remoteEchoes;
    uint16_t status;
    bool online;
  };
  const Case cases[] = {
      {"escape on", true, false, 0, false},
      {"escape on, remote echoes", true, true, 0, false},
      {"escape off", false, false, 12923, true},
      {"escape off, remote echoes", false, true, 12923, true},
  };
  for (const Case& c : cases) {
    Plug(pc::ModemOptions{.escape = c.escape}, /*callerOnline=*/true);
    ASSERT_TRUE(hayes->online()) << c.name;
    pc::EventId echo = 0;
    if (c.remoteEchoes) {
      echo = pc::ScheduleAfter(kEchoAfterNs, [this, &c] {
        EXPECT_EQ(network->sent(), "+++") << c.name << ": the echo comes after the pluses";
        network->Deliver("+++");
      });
    }
    EscapeToCommandMode(*modem);
    EXPECT_EQ(CommStatus, c.status) << c.name;
    EXPECT_EQ(hayes->online(), c.online) << c.name;
    EXPECT_EQ(modem->lastResponse, c.online ? "" : "OK") << c.name;
    EXPECT_EQ(network->sent(), "+++") << c.name;
    if (!c.online) {
      SendModemCommand(*modem, 9, kNoArgument);  // ATO
      EXPECT_EQ(CommStatus, 9941) << c.name;
      EXPECT_TRUE(hayes->online()) << c.name;
    }
    pc::CancelEvent(echo);
  }
}

TEST_F(ModemModelTest, DtrDropHangsUp) {
  RingUntilReported();
  SendModemCommand(*modem, kModemAnswer, kNoArgument);
  ASSERT_EQ(CommStatus, kModemConnect);
  HangUp(*modem, 0, true);
  EXPECT_FALSE(hayes->connected());
  EXPECT_GE(network->hangUps(), 1);
}

}  // namespace
