// The command layer against the machine's Hayes modem on COM1.
#include <gtest/gtest.h>

#include <memory>

#include "comm/modem.h"
#include "pc/serial/modem.h"
#include "tests/support/serial/scripted_network.h"
#include "uart_fixture.h"

namespace {

class ModemModelTest : public commtest::UartMachineTest {
 protected:
  void SetUp() override {
    commtest::UartMachineTest::SetUp();
    auto owned = std::make_unique<pc::ScriptedNetwork>();
    network = owned.get();
    hayes = static_cast<pc::Modem*>(
        pc::BindSerialLine(0, std::make_unique<pc::Modem>(std::move(owned))));
    ComPort* opened = nullptr;
    PortDriver.OpenPortFull(opened, 0, 38400, kParityNone, 8, 1, 1000, 1000, DefaultPortFlags);
    ASSERT_EQ(CommStatus, 0);
    port = opened;
    CreateModem(modem, *port);
    ASSERT_NE(modem, nullptr);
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

TEST_F(ModemModelTest, DtrDropHangsUp) {
  RingUntilReported();
  SendModemCommand(*modem, kModemAnswer, kNoArgument);
  ASSERT_EQ(CommStatus, kModemConnect);
  HangUp(*modem, 0, true);
  EXPECT_FALSE(hayes->connected());
  EXPECT_GE(network->hangUps(), 1);
}

}  // namespace
