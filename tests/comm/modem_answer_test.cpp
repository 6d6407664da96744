#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/timers.h"
#include "comm/modem.h"
#include "uart_fixture.h"

namespace {

std::vector<uint16_t> reported;
void RecordReport(uint32_t, uint16_t& code) { reported.push_back(code); }

class ModemAnswerTest : public commtest::UartMachineTest {
 protected:
  void SetUp() override {
    commtest::UartMachineTest::SetUp();
    port = OpenCom1(500, 500);
    ASSERT_NE(port, nullptr);
    port->errorProc = RecordReport;
    reported.clear();
    CreateModem(modem, *port);
    ASSERT_NE(modem, nullptr);
  }
  void TearDown() override {
    DisposeModem(modem);
    EXPECT_EQ(modem, nullptr);
    commtest::UartMachineTest::TearDown();
  }
  // The peer answers once a command line (up to its CR) has arrived.
  void AnswerWith(std::string answer) {
    peer->onByte = [this, answer](uint8_t byte) {
      if (byte == '\r') peer->Send(answer);
    };
  }
  ComPort* port = nullptr;
  HayesModem* modem = nullptr;
};

TEST_F(ModemAnswerTest, ClassifiesAnswers) {
  struct Case {
    std::string answer;
    uint16_t status;  // modulo 10000
    int32_t speed;
    const char* lastResponse;
    int16_t numeric;
    std::vector<uint16_t> reports;
  };
  const Case cases[] = {
      {"\r\nCONNECT 2400\r\n", 9941, 2400, "CONNECT 2400", -1, {}},
      {"ATH0\r\r\nOK\r\n", 0, 0, "OK", -1, {}},  // the echo line is skipped
      {"\r\n\r\nOK\r\n", 0, 0, "OK", -1, {}},    // a blank line before the answer
      {"\r\nNO DIALTONE\r\n", 9944, 0, "NO DIALTONE", -1, {19944}},
      {"\r\nNO CARRIER\r\n", 9943, 0, "NO CARRIER", -1, {19943}},
      {"\r\nBUSY\r\n", 9945, 0, "BUSY", -1, {19945}},
      {"\r\nNO ANSWER\r\n", 9947, 0, "NO ANSWER", -1, {19947}},
      {"\r\nERROR\r\n", 9950, 0, "ERROR", -1, {19950}},
      {"\r\nRING\r\n", 9942, 0, "RING", -1, {}},
      {"\r\nVOICE\r\n", 9940, 0, "VOICE", -1, {19940}},
      {"\r\nconnect 9600 V42\r\n", 9941, 0, "connect 9600 V42", -1, {}},
      {"\r\nCONNECT\r\n", 9941, 0, "CONNECT", -1, {}},
      {"10\r", 9941, 2400, "", 10, {}},
      {"5\r", 9941, 1200, "", 5, {}},
      {"1\r", 9941, 0, "", 1, {}},
      {"9\r", 9940, 0, "", 9, {19940}},
      {"3\r", 9943, 0, "", 3, {19943}},
      {"0\r", 0, 0, "", 0, {}},
      {"42\r", 9940, 0, "", 42, {19940}},
  };
  for (const Case& c : cases) {
    reported.clear();
    modem->connectSpeed = 0;
    AnswerWith(c.answer);
    SendModemCommand(*modem, kModemHook, 0);
    EXPECT_EQ(CommStatus % 10000, c.status) << c.answer;
    EXPECT_EQ(modem->connectSpeed, c.speed) << c.answer;
    EXPECT_EQ(modem->lastResponse, c.lastResponse) << c.answer;
    EXPECT_EQ(modem->lastNumericCode, c.numeric) << c.answer;
    EXPECT_EQ(reported, c.reports) << c.answer;
    EXPECT_EQ(modem->commandFlags, 0);
  }
  EXPECT_EQ(peer->received().substr(0, 5), "ATH0\r");
}

TEST_F(ModemAnswerTest, ErrorCorrectionMarker) {
  AnswerWith("\r\nCONNECT 14400/ARQ\r\n");
  SendModemCommand(*modem, kModemAnswer, kNoArgument);
  EXPECT_EQ(CommStatus, kModemConnect);
  EXPECT_EQ(modem->connectSpeed, 14400);
  EXPECT_FALSE(modem->errorCorrected) << "no marker set";
  modem->ecMarker = "ARQ";
  SendModemCommand(*modem, kModemAnswer, kNoArgument);
  EXPECT_TRUE(modem->errorCorrected);
  AnswerWith("11\r");  // not in the table
  SendModemCommand(*modem, kModemAnswer, kNoArgument);
  EXPECT_EQ(CommStatus, kModemNotRecognised);
  EXPECT_TRUE(modem->errorCorrected) << "kept from the last connection";
}

TEST_F(ModemAnswerTest, OnlyTheFirstThirtyCharactersAreMatched) {
  AnswerWith("\r\n" + std::string(27, '-') + " BUSY\r\n");
  SendModemCommand(*modem, kModemHook, 0);
  EXPECT_EQ(CommStatus, kModemNotRecognised);
  EXPECT_EQ(modem->lastResponse, std::string(27, '-') + " BU");
  AnswerWith("\r\n" + std::string(25, '-') + " BUSY\r\n");
  SendModemCommand(*modem, kModemHook, 0);
  EXPECT_EQ(CommStatus % 10000, kModemBusy);
}

TEST_F(ModemAnswerTest, AnAnswerStartingOtherwiseIsGarbage) {
  AnswerWith("\nOK\r\n");
  SendModemCommand(*modem, kModemHook, 0);
  EXPECT_EQ(CommStatus, 19940);
  EXPECT_EQ(modem->lastResponse, "");
  EXPECT_EQ(modem->lastNumericCode, -1);
  EXPECT_EQ(port->rxCount, 0) << "the rest is thrown away";
  AnswerWith("1x\r");
  SendModemCommand(*modem, kModemHook, 0);
  EXPECT_EQ(CommStatus, 19940);
}

TEST_F(ModemAnswerTest, NoAnswerTimesOut) {
  modem->responseTicks = 5;
  SendModemCommand(*modem, kModemHook, 0);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
  EXPECT_EQ(modem->lastResponse, "");
}

TEST_F(ModemAnswerTest, CommandsAreBuiltFromTheTable) {
  struct Case {
    int16_t code, argument;
    const char* sent;
  };
  modem->waitForResponse = false;
  for (Case c : {Case{kModemHook, 0, "ATH0\r"}, Case{kModemAnswer, kNoArgument, "ATA\r"},
                 Case{kModemRepeat, kNoArgument, "A/"}, Case{19, 1, "AT&C1\r"},
                 Case{11, 0, "ATS0\r"}, Case{kModemReset, kNoArgument, "ATZ\r"}}) {
    SendModemCommand(*modem, c.code, c.argument);
    ASSERT_TRUE(commtest::RunUntil([&] { return port->txCount == 0; }));
    commtest::RunUntil([] { return false; }, 5'000'000);
    EXPECT_EQ(peer->TakeReceived(), c.sent);
  }
  SendModemCommand(*modem, 18, 0);
  EXPECT_EQ(CommStatus, Reported(kCommUnknownCommand));
  commtest::RunUntil([] { return false; }, 50'000'000);
  EXPECT_EQ(peer->received(), "");
  // A text that holds its own carriage return gets no second one.
  modem->commandFlags = kCommandTerminated;
  TransmitModemText(*modem, "ATDT5551212\r");
  commtest::RunUntil([] { return false; }, 500'000'000);
  EXPECT_EQ(peer->TakeReceived(), "ATDT5551212\r");
}

TEST_F(ModemAnswerTest, CharactersArePacedAndTheCommandWaitsFirst) {
  modem->waitForResponse = false;
  commtest::AdvanceToTickEdge();
  int64_t start = pc::MachineNowNs();
  SendModemCommand(*modem, kModemHook, 0);
  ASSERT_TRUE(commtest::RunUntil([&] { return peer->received().size() == 5; }));
  const std::vector<int64_t>& at = peer->receivedAtNs();
  // Two ticks of quiet, then 10 ms before each character.
  EXPECT_GE(at[0] - start, 2 * 54'900'000 + 10'000'000);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 10'000'000);
}

bool abortNow = false;
bool AbortWhenAsked() { return abortNow; }

TEST_F(ModemAnswerTest, AnAbortDuringThePauseSendsNothing) {
  port->abortCheck = AbortWhenAsked;
  abortNow = true;
  SendModemCommand(*modem, kModemHook, 0);
  abortNow = false;
  EXPECT_EQ(CommStatus, Reported(kCommAborted));
  EXPECT_EQ(modem->commandFlags, 3) << "left as it was";
  commtest::RunUntil([] { return false; }, 50'000'000);
  EXPECT_EQ(peer->received(), "");
}

// A peer that notes when DTR changes.
class DtrWatcher : public pc::ScriptedPeer {
 public:
  void OutputsChanged(pc::ModemOutputs outputs) override {
    if (outputs.dtr != dtr) changes.emplace_back(outputs.dtr, ReadTickCount());
    dtr = outputs.dtr;
    pc::ScriptedPeer::OutputsChanged(outputs);
  }
  bool dtr = true;
  std::vector<std::pair<bool, int32_t>> changes;
};

TEST_F(ModemAnswerTest, HangUpByDtrDropsTheLineForEightTicks) {
  auto* watcher = static_cast<DtrWatcher*>(pc::BindSerialLine(0, std::make_unique<DtrWatcher>()));
  modem->connectSpeed = 2400;
  HangUp(*modem, 0, true);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(modem->connectSpeed, 0);
  ASSERT_EQ(watcher->changes.size(), 2u);
  EXPECT_FALSE(watcher->changes[0].first);
  EXPECT_TRUE(watcher->changes[1].first);
  EXPECT_EQ(watcher->changes[1].second - watcher->changes[0].second, 9)
      << "8 ticks armed: expiry at the ninth advance";
  EXPECT_EQ(watcher->received(), "") << "nothing sent to the modem";
}

TEST(ModemText, HelpersOnTheirOwn) {
  HayesModem modem;
  modem.responseTable = kHayesResponses;
  struct Match {
    const char* text;
    uint8_t result;
  };
  for (Match m :
       {Match{"NO DIALTONE", 6}, Match{"no carrier", 3}, Match{"OK", 0}, Match{"CONNECT 2400", 1},
        Match{"RINGING", 2}, Match{"", 99}, Match{"HELLO", 99}, Match{"NO TONE", 6}}) {
    EXPECT_EQ(MatchResponseText(modem, m.text), m.result) << m.text;
  }
  struct Speed {
    const char* text;
    int32_t speed;
  };
  for (Speed s : {Speed{"CONNECT 14400/ARQ", 14400}, Speed{"CONNECT", 0},
                  Speed{"CONNECT 9600 V42", 0}, Speed{"  connect  2400 \r", 2400},
                  Speed{"CONNECT 99999999999", 0}, Speed{"RING", 0}, Speed{"CONNECT -5", 0}}) {
    EXPECT_EQ(ParseConnectSpeed(modem, s.text), s.speed) << s.text;
  }
  for (auto [bits, speed] : {std::pair{4, 600},
                             {8, 1200},
                             {9, 1200},
                             {16, 2400},
                             {512, 14400},
                             {0x0402, 0},
                             {0x0C08, 1200},
                             {6, 0}}) {
    EXPECT_EQ(SpeedFromBits(uint16_t(bits)), speed) << bits;
  }
  EXPECT_EQ(TrimBlanks(PString("\r\n  OK \t\r\n")), "OK");
  EXPECT_EQ(TrimBlanks(PString("\x01\x20")), "");
}

}  // namespace
