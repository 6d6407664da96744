// The modem on COM1, driven through the UART's registers as a door would,
// with a scripted remote on its network side.
#include "pc/serial/modem.h"

#include "tests/support/serial/scripted_network.h"
#include "uart_fixture.h"

namespace pc {
namespace {

constexpr int64_t kSecond = kNsPerSecond;

class ModemTest : public UartFixture {
 protected:
  void SetUp() override { Start(false); }
  // The Hayes modem, "+++" escape on, unless options say otherwise.
  void Start(bool callerOnline, ModemOptions options = {.escape = true}) {
    MachineConfig config;
    config.clock.mode = ClockMode::kManual;
    config.uartType = UartType::k16450;
    config.uartPacing = false;  // bytes move at once; the tests step time themselves
    ResetMachine(config);
    InstallSerial();
    auto owned = std::make_unique<ScriptedNetwork>(callerOnline);
    net = owned.get();
    modem = BindNetworkLine(0, std::move(owned), options);
    ASSERT_NE(modem, nullptr);
  }
  void Type(std::string_view text) {
    for (char c : text) Out(kUartData, uint8_t(c));
  }
  std::string Read() {
    std::string got;
    while (In(kUartLineStatus) & kLsrDataReady) got.push_back(char(In(kUartData)));
    return got;
  }
  std::string Command(std::string_view line) {
    Type(line);
    return Read();
  }
  uint8_t Msr() { return In(kUartModemStatus); }

  ScriptedNetwork* net = nullptr;
  Modem* modem = nullptr;
};

TEST_F(ModemTest, EchoAndVerboseOrNumericResults) {
  struct Case {
    const char* typed;
    const char* answer;
  };
  const Case cases[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"ATE0\r", "ATE0\r\r\nOK\r\n"},  // echoed before it takes effect
      {"ATV0\r", "0\r"},
      {"ATJ\r", "4\r"},  // no such command
      {"ATV1Q1\r", ""},
      {"atq0 e0 v1\r", "\r\nOK\r\n"},
      {"ATS7=30S7?\r", "\r\n030\r\n\r\nOK\r\n"},
      {"ATS7?\r", "\r\n030\r\n\r\nOK\r\n"},
      {"ATE7\r", "\r\nERROR\r\n"},
      {"ATX5\r", "\r\nERROR\r\n"},
      {"ATS300=1\r", "\r\nERROR\r\n"},
      {"ATH0L1M0&C1&D2\r", "\r\nOK\r\n"},
      {"ATQ1H\r", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Command(c.typed), c.answer) << c.typed;
}

TEST_F(ModemTest, LineEditingRepeatAndOverflow) {
  Command("ATE0\r");
  EXPECT_EQ(Command("ATV0\bX\b1\r"), "\r\nOK\r\n");  // the V0 is taken back
  EXPECT_EQ(Command("ATS2=43\r"), "\r\nOK\r\n");
  EXPECT_EQ(Command("A/"), "\r\nOK\r\n");  // the last line again, no CR needed
  EXPECT_EQ(Command("AT" + std::string(kMaxCommandLine + 1, 'L') + "\r"), "\r\nERROR\r\n");
  EXPECT_EQ(Command("xyzAAT\r"), "\r\nOK\r\n");  // noise before AT is skipped
}

TEST_F(ModemTest, CallerAlreadyOnlineHasCarrierAndData) {
  Start(/*callerOnline=*/true);
  EXPECT_TRUE(modem->online());
  EXPECT_EQ(Msr() & (kMsrDcd | kMsrDsr | kMsrCts), kMsrDcd | kMsrDsr | kMsrCts);
  Type("ATH\r");  // online: data, not a command
  EXPECT_EQ(net->TakeSent(), "ATH\r");
  net->Deliver("hello");
  EXPECT_EQ(Read(), "hello");
  EXPECT_EQ(net->hangUps(), 0);
}

TEST_F(ModemTest, EscapeNeedsGuardTimesAroundThePluses) {
  Start(true);
  Step(kSecond);
  Type("+++");
  Step(kSecond - 1);
  EXPECT_TRUE(modem->online());
  Step(1);
  EXPECT_FALSE(modem->online());
  EXPECT_EQ(Read(), "\r\nOK\r\n");
  EXPECT_EQ(net->TakeSent(), "+++");    // the remote saw them too
  EXPECT_EQ(Msr() & kMsrDcd, kMsrDcd);  // the call is still up

  EXPECT_EQ(Command("ATO\r"), "ATO\r\r\nCONNECT 38400\r\n");
  EXPECT_TRUE(modem->online());

  // Not an escape: no silence before, a character after, too slow.
  Type("a+++");
  Step(2 * kSecond);
  EXPECT_TRUE(modem->online());
  Type("+++b");
  Step(2 * kSecond);
  EXPECT_TRUE(modem->online());
  Type("++");
  Step(kSecond + 1);
  Type("+");
  Step(2 * kSecond);
  EXPECT_TRUE(modem->online());

  // S12 sets the guard: 10 fiftieths are 200 ms.
  Step(kSecond);
  Type("+++");
  Step(kSecond);
  EXPECT_EQ(Read(), "\r\nOK\r\n");
  EXPECT_EQ(Command("ATS12=10O\r"), "ATS12=10O\r\r\nCONNECT 38400\r\n");
  Step(200'000'000);
  Type("+++");
  Step(200'000'000);
  EXPECT_FALSE(modem->online());
}

// The escape needs both: the modem built with it, and S2 at 127 or below.
// Built without it, AT&F does not bring it back.
TEST_F(ModemTest, EscapeOnlyWhenBuiltWithItAndS2Allows) {
  auto guardedPluses = [&] {
    Step(kSecond);
    Type("+++");
    Step(2 * kSecond);
  };
  Start(false, ModemOptions{});
  Out(kUartModemControl, kMcrDtr | kMcrRts);
  Command("ATE0&D1\r");
  net->Call();
  Read();
  EXPECT_EQ(Command("ATA\r"), "\r\nCONNECT 38400\r\n");
  guardedPluses();
  EXPECT_TRUE(modem->online());
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(net->TakeSent(), "+++");
  // Back to command mode by DTR (&D1), factory settings, online again.
  Out(kUartModemControl, kMcrRts);
  Out(kUartModemControl, kMcrDtr | kMcrRts);
  EXPECT_FALSE(modem->online());
  EXPECT_EQ(Read(), "\r\nOK\r\n");
  EXPECT_EQ(Command("AT&F\r"), "\r\nOK\r\n");  // echoed only from now on
  EXPECT_EQ(Command("ATO\r"), "ATO\r\r\nCONNECT 38400\r\n");
  guardedPluses();
  EXPECT_TRUE(modem->online());
  EXPECT_EQ(Read(), "");

  // Built with it: S2 above 127 turns it off, as on a Hayes modem.
  Start(true);
  guardedPluses();
  EXPECT_FALSE(modem->online());
  EXPECT_EQ(Read(), "\r\nOK\r\n");
  EXPECT_EQ(Command("ATS2=128O\r"), "ATS2=128O\r\r\nCONNECT 38400\r\n");
  guardedPluses();
  EXPECT_TRUE(modem->online());
  EXPECT_EQ(Read(), "");
}

TEST_F(ModemTest, HangUpDropsCarrier) {
  Start(true);
  Step(kSecond);
  Type("+++");
  Step(kSecond);
  Read();
  Msr();
  EXPECT_EQ(Command("ATH0\r"), "ATH0\r\r\nOK\r\n");
  EXPECT_EQ(net->hangUps(), 1);
  EXPECT_EQ(Msr() & (kMsrDcd | kMsrDeltaDcd), kMsrDeltaDcd);
  EXPECT_EQ(Command("ATO\r"), "ATO\r\r\nNO CARRIER\r\n");
}

TEST_F(ModemTest, DroppingDtrFollowsAmpersandD) {
  struct Case {
    const char* setting;
    bool hangsUp;
    bool staysOnline;
  };
  const Case cases[] = {
      {"AT&D0\r", false, true},
      {"AT&D1\r", false, false},
      {"AT&D2\r", true, false},
      {"AT&D3\r", true, false},
  };
  for (const Case& c : cases) {
    Start(true);
    Step(kSecond);
    Type("+++");
    Step(kSecond);
    Command(c.setting);
    Command("ATO\r");
    Out(kUartModemControl, kMcrRts);  // DTR off
    EXPECT_EQ(net->hangUps() == 1, c.hangsUp) << c.setting;
    EXPECT_EQ(modem->online(), c.staysOnline) << c.setting;
    EXPECT_EQ(bool(Msr() & kMsrDcd), !c.hangsUp) << c.setting;
  }
}

TEST_F(ModemTest, CarrierFollowsTheCallOnlyWithAmpersandC1) {
  EXPECT_EQ(Msr() & kMsrDcd, 0);
  Command("AT&C0\r");
  EXPECT_EQ(Msr() & kMsrDcd, kMsrDcd);
  Command("AT&C1\r");
  EXPECT_EQ(Msr() & kMsrDcd, 0);
}

TEST_F(ModemTest, IncomingCallRingsUntilAnswered) {
  Command("ATE0\r");
  Msr();
  net->Call();
  EXPECT_EQ(Read(), "\r\nRING\r\n");
  EXPECT_EQ(Msr() & kMsrRi, kMsrRi);
  Step(2 * kSecond);
  EXPECT_EQ(Msr() & (kMsrRi | kMsrTrailingRi), kMsrTrailingRi);
  Step(4 * kSecond);
  EXPECT_EQ(Read(), "\r\nRING\r\n");
  EXPECT_EQ(Command("ATS1?\r"), "\r\n002\r\n\r\nOK\r\n");
  EXPECT_EQ(Command("ATA\r"), "\r\nCONNECT 38400\r\n");
  EXPECT_TRUE(modem->online());
  EXPECT_EQ(Msr() & kMsrDcd, kMsrDcd);
  Step(10 * kSecond);
  EXPECT_EQ(Read(), "");  // no more rings

  net->RemoteHangUp();
  EXPECT_EQ(Read(), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(Msr() & (kMsrDcd | kMsrDeltaDcd), kMsrDeltaDcd);
  EXPECT_FALSE(modem->online());
}

TEST_F(ModemTest, AutoAnswerAfterS0Rings) {
  Command("ATE0S0=2\r");
  net->Call();
  EXPECT_EQ(Read(), "\r\nRING\r\n");
  Step(6 * kSecond);
  EXPECT_EQ(Read(), "\r\nRING\r\n\r\nCONNECT 38400\r\n");
  EXPECT_TRUE(modem->connected());
}

TEST_F(ModemTest, NoAutoAnswerWhileDtrIsLow) {
  Command("ATE0S0=1\r");
  Out(kUartModemControl, kMcrRts);
  net->Call();
  Step(12 * kSecond);
  EXPECT_FALSE(modem->connected());
  EXPECT_EQ(Read(), "\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n");
}

TEST_F(ModemTest, NumericAndLevelZeroConnectCodes) {
  struct Case {
    const char* setup;
    uint16_t divisor;
    const char* connect;
  };
  const Case cases[] = {
      {"ATE0V0\r", 48, "10\r"},                // 2400
      {"ATE0V0\r", 96, "5\r"},                 // 1200
      {"ATE0V0X0\r", 48, "1\r"},               // no speeds at X0
      {"ATE0X0\r", 48, "\r\nCONNECT\r\n"},     // verbose without speed
      {"ATE0\r", 12, "\r\nCONNECT 9600\r\n"},  // the port's speed
  };
  for (const Case& c : cases) {
    Start(false);
    SetDivisor(c.divisor);
    Command(c.setup);
    net->Call();
    Read();
    Type("ATA\r");
    EXPECT_EQ(Read(), c.connect) << c.setup << " " << c.divisor;
  }
}

TEST_F(ModemTest, DialConnectsOrTimesOut) {
  Command("ATE0\r");
  EXPECT_EQ(Command("ATDT 555-1234\r"), "");
  EXPECT_EQ(net->dialled(), "T555-1234");
  net->AcceptDial();
  EXPECT_EQ(Read(), "\r\nCONNECT 38400\r\n");
  net->RemoteHangUp();
  Read();

  EXPECT_EQ(Command("ATS7=5D1\r"), "");
  Step(5 * kSecond);
  EXPECT_EQ(Read(), "\r\nNO CARRIER\r\n");

  Command("ATD2\r");
  net->FailDial(CallFailure::kBusy);
  EXPECT_EQ(Read(), "\r\nBUSY\r\n");

  net->canDial = false;
  EXPECT_EQ(Command("ATD3\r"), "\r\nNO DIALTONE\r\n");
}

TEST_F(ModemTest, RtsHoldsReceivedDataAndFullNetworkHoldsTheUart) {
  Start(true);
  Out(kUartModemControl, kMcrDtr);  // RTS off: the port cannot take more
  net->Deliver("abc");
  EXPECT_EQ(Read(), "");
  Out(kUartModemControl, kMcrDtr | kMcrRts);
  EXPECT_EQ(Read(), "abc");

  net->SetRefusing(true);
  for (int i = 0; i < 1100; ++i) Out(kUartData, 'x');
  EXPECT_EQ(Msr() & kMsrCts, 0);
  EXPECT_EQ(In(kUartLineStatus) & kLsrTransmitterEmpty, 0);  // the UART holds a byte
  net->SetRefusing(false);
  EXPECT_EQ(Msr() & kMsrCts, kMsrCts);
  // The modem's buffer, and the bytes in the UART's shift and holding
  // registers; the rest overwrote the 16450's holding register.
  EXPECT_EQ(net->sent().size(), 1026u);
}

// What the modem or its network line still holds has not left: the UART's
// transmitter does not show empty before it has, so a program that waits for
// its last words to go out waits for them to reach the far end.
TEST_F(ModemTest, HeldBytesKeepTheTransmitterFromShowingEmpty) {
  Start(true);
  auto transmitterEmpty = [&] { return (In(kUartLineStatus) & kLsrTransmitterEmpty) != 0; };
  net->SetRefusing(true);
  Type("bye");
  EXPECT_EQ(net->sent(), "");
  EXPECT_FALSE(transmitterEmpty()) << "the modem holds three bytes";
  net->SetRefusing(false);
  EXPECT_EQ(net->sent(), "bye");
  EXPECT_TRUE(transmitterEmpty());
  net->SetHeld(3);  // taken by the line, not yet written to its socket
  EXPECT_FALSE(transmitterEmpty()) << "the network line holds three bytes";
  net->SetHeld(0);
  EXPECT_TRUE(transmitterEmpty());
}

}  // namespace
}  // namespace pc
