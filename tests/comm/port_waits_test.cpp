#include "comm/port_waits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uart_fixture.h"

namespace {

using commtest::RunUntil;

const TerminatorSet kCr = Terminators("\r");

class PortWaitsTest : public commtest::UartMachineTest {
 protected:
  void SetUp() override {
    commtest::UartMachineTest::SetUp();
    port = OpenCom1(300, 300);
    ASSERT_NE(port, nullptr);
  }
  // Puts bytes in the receive ring through the line.
  void Arrive(const std::string& bytes) {
    uint16_t expected = uint16_t(port->rxCount + bytes.size());
    peer->Send(bytes);
    ASSERT_TRUE(RunUntil([&] { return port->rxCount == expected; }));
  }
  ComPort* port = nullptr;
};

TEST_F(PortWaitsTest, ReceiveStringNeedsATerminatorSetOrALength) {
  Arrive("abc");
  PString text = "old";
  ReceiveString(*port, text, 0, TerminatorSet());
  EXPECT_EQ(CommStatus, Reported(kCommBadArgument));
  EXPECT_EQ(text, "");
  EXPECT_EQ(port->rxCount, 3);
}

TEST_F(PortWaitsTest, ReceiveStringTakesNothingUntilAStringIsCompleteUnlessPartial) {
  Arrive("AB");
  PString text;
  ClearPortFlags(*port, PartialStrings);
  ReceiveString(*port, text, 0, kCr);
  EXPECT_EQ(CommStatus, Reported(kCommNothingReceived));
  EXPECT_EQ(text, "");
  EXPECT_EQ(port->rxCount, 2);
  SetPortFlags(*port, PartialStrings);
  ReceiveString(*port, text, 0, kCr);
  EXPECT_EQ(CommStatus, Reported(kCommStringIncomplete));
  EXPECT_EQ(text, "AB");
  ReceiveString(*port, text, 0, kCr);
  EXPECT_EQ(CommStatus, Reported(kCommNothingReceived));
}

TEST_F(PortWaitsTest, TerminatorIsDroppedUnlessKept) {
  Arrive("OK\rOK\r");
  PString text;
  ClearPortFlags(*port, KeepTerminator);
  ReceiveString(*port, text, 0, kCr);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(text, "OK");
  SetPortFlags(*port, KeepTerminator);
  ReceiveString(*port, text, 0, kCr);
  EXPECT_EQ(text, "OK\r");
}

TEST_F(PortWaitsTest, MaximumLengthLeavesTheRestBuffered) {
  Arrive("12345");
  PString text;
  ClearPortFlags(*port, PartialStrings);
  ReceiveString(*port, text, 3, TerminatorSet());
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(text, "123");
  EXPECT_EQ(port->rxCount, 2);
}

TEST_F(PortWaitsTest, AStringStopsAt255Bytes) {
  Arrive(std::string(260, 'z'));
  PString text;
  SetPortFlags(*port, PartialStrings);
  ReceiveString(*port, text, 0, kCr);
  EXPECT_EQ(CommStatus, Reported(kCommStringTooLong));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(port->rxCount, 5);
}

// The line status collected by the interrupt handler is reported with the
// next byte taken; that byte is still part of the string.
TEST_F(PortWaitsTest, ByteTakenWithALineErrorStaysInTheString) {
  peer->Send("a", pc::kReceiveParityError);
  peer->Send("bc\r");
  ASSERT_TRUE(RunUntil([&] { return port->rxCount == 4; }));
  PString text;
  ReceiveString(*port, text, 0, kCr);
  EXPECT_EQ(CommStatus, Reported(kCommParityError));
  EXPECT_EQ(text, "a");
  ReceiveString(*port, text, 0, kCr);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(text, "bc\r");
}

TEST_F(PortWaitsTest, CaselessMatchFoldsTheTerminatorSet) {
  SetPortFlags(*port, CaselessMatch);
  ClearPortFlags(*port, PartialStrings | KeepTerminator);
  Arrive("xyA`");
  PString text;
  ReceiveString(*port, text, 0, Terminators("a"));
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(text, "xy");
  ReceiveString(*port, text, 0, Terminators("@"));  // byte 64 also ends on 96
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(port->rxCount, 0);
}

TEST(TerminatorFolding, PairsTheBytesOfBothCaseRanges) {
  struct Case {
    uint8_t in;
    std::vector<uint8_t> out;
  };
  const Case cases[] = {{'a', {'A', 'a'}},   {'Z', {'Z', 'z'}}, {64, {64, 96, 128}},
                        {96, {64, 96, 128}}, {128, {96, 128}},  {'[', {'[', '{'}},
                        {'0', {'0'}},        {200, {200}}};
  for (const Case& c : cases) {
    TerminatorSet set;
    set.set(c.in);
    FoldTerminatorSet(set);
    TerminatorSet expected;
    for (uint8_t b : c.out) expected.set(b);
    EXPECT_EQ(set, expected) << int(c.in);
  }
}

TEST_F(PortWaitsTest, ReceiveStringWaitTimesOutWithWhatArrived) {
  SetPortFlags(*port, PartialStrings);
  peer->Send("par");
  PString text;
  ReceiveStringWait(*port, text, 0, kCr, 5);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
  EXPECT_EQ(text, "par");

  ClearPortFlags(*port, PartialStrings);
  peer->Send("tial");
  ReceiveStringWait(*port, text, 0, kCr, 5);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
  EXPECT_EQ(text, "");
  EXPECT_EQ(port->rxCount, 4);

  peer->Send(" line\r");
  ReceiveStringWait(*port, text, 0, kCr, 50);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(text, "tial line\r") << "the default flags keep the terminator";
}

TEST_F(PortWaitsTest, ReceiveCharWaitTimesOutOnTheTick) {
  commtest::AdvanceToTickEdge();
  int32_t start = ReadTickCount();
  uint8_t byte = 0;
  ReceiveCharWait(*port, byte, 4);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(ReadTickCount() - start, 5);

  peer->Send("k");
  ReceiveCharWait(*port, byte, 18);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(byte, 'k');
}

bool abortNow = false;
bool AbortWhenAsked() { return abortNow; }

TEST_F(PortWaitsTest, AbortCheckEndsWaits) {
  port->abortCheck = AbortWhenAsked;
  abortNow = true;
  uint8_t byte = 0;
  ReceiveCharWait(*port, byte, 100);
  EXPECT_EQ(CommStatus, Reported(kCommAborted));
  PeekCharWait(*port, byte, 1, 100);
  EXPECT_EQ(CommStatus, Reported(kCommAborted));
  WaitForString(*port, "OK", 100);
  EXPECT_EQ(CommStatus, Reported(kCommAborted));
  abortNow = false;
}

TEST_F(PortWaitsTest, PeekCharWaitWaitsForThePosition) {
  peer->Send("pq");
  uint8_t byte = 0;
  PeekCharWait(*port, byte, 2, 18);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(byte, 'q');
  EXPECT_EQ(port->rxCount, 2);
  PeekCharWait(*port, byte, 3, 2);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
}

std::string echoed;
void Echo(ComPort&, uint8_t byte) { echoed.push_back(char(byte)); }

TEST_F(PortWaitsTest, WaitForStringRestartsOnlyAtTheFirstCharacter) {
  echoed.clear();
  receiveEchoHook = Echo;
  peer->Send("aaab");
  WaitForString(*port, "aab", 10);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
  EXPECT_EQ(echoed, "aaab");

  Arrive("xAaB-");
  SetPortFlags(*port, CaselessMatch);
  WaitForString(*port, "aab", 10);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(port->rxCount, 1) << "bytes after the match stay";

  WaitForString(*port, "", 3);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
  receiveEchoHook = IgnoreReceivedByte;
}

TEST_F(PortWaitsTest, DrainTransmitWaitsForTheRingToEmpty) {
  for (char c : std::string("drained")) PortDriver.TransmitChar(*port, uint8_t(c));
  DrainTransmit(*port, 18);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(port->txCount, 0);

  peer->SetRefusing(true);
  for (char c : std::string("stuck")) PortDriver.TransmitChar(*port, uint8_t(c));
  DrainTransmit(*port, 3);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
  EXPECT_GT(port->txCount, 0);
  peer->SetRefusing(false);
}

}  // namespace
