#include "comm/fossil_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "comm/port_waits.h"
#include "fake_fossil.h"
#include "uart_fixture.h"

namespace {

class FossilDriverTest : public commtest::UartMachineTest {
 protected:
  void SetUp() override {
    commtest::UartMachineTest::SetUp();
    fossil.Install();
    InstallFossilDriver();
  }
  ComPort* Open(uint8_t index = 0) {
    ComPort* port = nullptr;
    PortDriver.OpenPort(port, index, 0, 0);
    EXPECT_EQ(CommStatus, 0);
    fossil.calls.clear();
    return port;
  }
  commtest::FakeFossil fossil;
};

TEST_F(FossilDriverTest, OpenInitialisesAndReadsTheSpeed) {
  ComPort* port = nullptr;
  PortDriver.OpenPort(port, 1, 100, 100);
  ASSERT_EQ(CommStatus, 0);
  ASSERT_NE(port, nullptr);
  ASSERT_GE(fossil.calls.size(), 2u);
  EXPECT_EQ(fossil.calls[0].ah, 0x04);
  EXPECT_EQ(fossil.calls[0].bx, 0);
  EXPECT_EQ(fossil.calls[0].dx, 1);
  EXPECT_EQ(fossil.calls[1].ah, 0x1B);
  EXPECT_EQ(fossil.calls[1].cx, 21);
  EXPECT_EQ(port->registrySlot, kFirstFossilSlot);
  EXPECT_EQ(PortRegistry[kFirstFossilSlot], port);
  EXPECT_EQ(port->flags, 0xA077);
  EXPECT_EQ(port->rxSize, 0xFFFF);
  EXPECT_EQ(port->txSize, 0xFFFF);
  EXPECT_FALSE(port->canPeek);
  // Speed byte E3h: code 7 in bits 7 to 5.
  EXPECT_EQ(port->baudRate, 9600);
  EXPECT_EQ(port->parity, kParityNone);
  EXPECT_EQ(port->dataBits, 8);
  EXPECT_EQ(port->stopBits, 1);

  PortDriver.ClosePort(port);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(PortRegistry[kFirstFossilSlot], nullptr);
  EXPECT_EQ(fossil.calls.back().ah, 0x05);
}

TEST_F(FossilDriverTest, NoFossilLeavesTheReferenceAlone) {
  fossil.present = false;
  ComPort sentinel;
  ComPort* port = &sentinel;
  PortDriver.OpenPort(port, 0, 0, 0);
  EXPECT_EQ(CommStatus, kCommNoFossil);
  EXPECT_EQ(port, &sentinel);
}

TEST_F(FossilDriverTest, AnUnansweredInformationBlockReadsAs9600) {
  fossil.answerInfo = false;
  ComPort* port = Open();
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->baudRate, 9600);
}

TEST_F(FossilDriverTest, SetLineProgramsTheLineParameters) {
  struct Case {
    int32_t speed;
    uint8_t parity, dataBits, stopBits;
    uint8_t al;
  };
  ComPort* port = Open(9);  // DX is the port number AND 7
  ASSERT_NE(port, nullptr);
  for (Case c : {Case{2400, kParityNone, 8, 1, 0xA3}, Case{38400, kParityEven, 7, 2, 0x3E},
                 Case{19200, kParityOdd, 8, 1, 0x0B}, Case{300, kParityNone, 5, 1, 0x40}}) {
    fossil.calls.clear();
    PortDriver.SetLine(*port, c.speed, c.parity, c.dataBits, c.stopBits);
    EXPECT_EQ(CommStatus, 0);
    ASSERT_EQ(fossil.calls.size(), 1u);
    EXPECT_EQ(fossil.calls[0].ah, 0x00);
    EXPECT_EQ(fossil.calls[0].al, c.al) << c.speed;
    EXPECT_EQ(fossil.calls[0].dx, 1);
    EXPECT_EQ(port->baudRate, c.speed);
  }
}

TEST_F(FossilDriverTest, SetLineRefusals) {
  ComPort* port = Open();
  ASSERT_NE(port, nullptr);
  PortDriver.SetLine(*port, 2400, kParityNone, 8, 1);
  fossil.calls.clear();
  PortDriver.SetLine(*port, 57600, kParityNone, 8, 1);
  EXPECT_EQ(CommStatus, kCommBadSpeed);
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_EQ(port->baudRate, 2400);
  PortDriver.SetLine(*port, 2400, kParityMark, 8, 1);
  EXPECT_EQ(CommStatus, kCommFossilParity);
  EXPECT_TRUE(fossil.calls.empty());

  // A recorded speed the FOSSIL has no code for is programmed as 19200.
  port->baudRate = 57600;
  PortDriver.SetLine(*port, 0, kParityNone, 8, 1);
  EXPECT_EQ(CommStatus, 0);
  ASSERT_EQ(fossil.calls.size(), 1u);
  EXPECT_EQ(fossil.calls[0].al, 0x03);
  EXPECT_EQ(port->baudRate, 57600);

  fossil.ignoreSetLine = true;
  PortDriver.SetLine(*port, 9600, kParityNone, 8, 1);
  EXPECT_EQ(CommStatus, kCommFossilLineRefused);
  EXPECT_EQ(port->baudRate, 57600);
}

TEST_F(FossilDriverTest, OpenFullFailingOnTheLineFreesTheRecord) {
  ComPort* port = nullptr;
  PortDriver.OpenPortFull(port, 0, 57600, kParityNone, 8, 1, 0, 0, DefaultPortFlags);
  EXPECT_EQ(CommStatus, kCommBadSpeed);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(PortRegistry[kFirstFossilSlot], nullptr);
  PortDriver.OpenPortFull(port, 0, 2400, kParityNone, 8, 1, 0, 0, DefaultPortFlags);
  ASSERT_EQ(CommStatus, 0);
  EXPECT_EQ(port->flags, DefaultPortFlags);
}

TEST_F(FossilDriverTest, ReceivePeekAndTransmit) {
  ComPort* port = Open();
  ASSERT_NE(port, nullptr);
  uint8_t byte = 0x55;
  PortDriver.ReceiveChar(*port, byte);
  EXPECT_EQ(CommStatus, Reported(kCommNothingReceived));
  EXPECT_EQ(byte, 0x55);
  PortDriver.PeekChar(*port, byte, 1);
  EXPECT_EQ(CommStatus, Reported(kCommNothingReceived));
  EXPECT_EQ(byte, 0x55);

  fossil.input = {'h', 'i'};
  EXPECT_TRUE(PortDriver.ReceiveReady(*port));
  PortDriver.PeekChar(*port, byte, 2);
  EXPECT_EQ(CommStatus, Reported(kCommBadArgument));
  EXPECT_EQ(byte, 0xFF);
  PortDriver.PeekChar(*port, byte, 1);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(byte, 'h');
  PortDriver.ReceiveChar(*port, byte);
  EXPECT_EQ(byte, 'h');
  EXPECT_EQ(CommStatus, 0);

  // With FossilTxWait (the default) function 01h; without it 0Bh, which may refuse.
  PortDriver.TransmitChar(*port, 'a');
  EXPECT_EQ(fossil.calls.back().ah, 0x01);
  ClearPortFlags(*port, FossilTxWait);
  PortDriver.TransmitChar(*port, 'b');
  EXPECT_EQ(fossil.calls.back().ah, 0x0B);
  EXPECT_EQ(CommStatus, 0);
  fossil.refuseOutput = true;
  PortDriver.TransmitChar(*port, 'c');
  EXPECT_EQ(CommStatus, Reported(kCommDataLost));
  EXPECT_EQ(fossil.output, (std::vector<uint8_t>{'a', 'b'}));
}

TEST_F(FossilDriverTest, AFailedReceiveGivesFFAndATimeOut) {
  ComPort* port = Open();
  ASSERT_NE(port, nullptr);
  fossil.input = {'x'};
  fossil.calls.clear();
  // The FOSSIL reports data but function 02h fails.
  fossil.Install();
  pc::SetVector(0x14, pc::AllocateNativeStub([](pc::Regs& r) {
                  if (r.ah() == 0x03) r.ax = 0x6180;
                  if (r.ah() == 0x02) r.ax = 0x0700;
                }));
  uint8_t byte = 0;
  PortDriver.ReceiveChar(*port, byte);
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
}

TEST_F(FossilDriverTest, StatusModemLinesAndUnsupportedOperations) {
  ComPort* port = Open();
  ASSERT_NE(port, nullptr);
  fossil.modemStatus = 0x80;
  EXPECT_TRUE(CarrierDetect(*port));
  fossil.modemStatus = 0x30;
  EXPECT_FALSE(CarrierDetect(*port));
  EXPECT_TRUE(PortDriver.TransmitReady(*port));
  EXPECT_TRUE(TransmitterEmpty(*port));

  CommStatus = 1234;
  PortDriver.SetModemLines(*port, false, true);
  EXPECT_EQ(CommStatus, 1234) << "not changed";
  EXPECT_EQ(fossil.calls.back().ah, 0x06);
  EXPECT_EQ(fossil.calls.back().al, 0);
  EXPECT_EQ(port->modemControl & 3, pc::kMcrRts);
  SetDTR(*port, true);
  EXPECT_EQ(fossil.calls.back().al, 1);
  EXPECT_EQ(port->modemControl & 3, pc::kMcrDtr | pc::kMcrRts);

  bool dtr = false, rts = false;
  PortDriver.GetModemLines(*port, dtr, rts);
  EXPECT_EQ(CommStatus, Reported(kCommNotWithFossil));
  EXPECT_TRUE(dtr && rts);
  PortDriver.SendBreak(*port);
  EXPECT_EQ(CommStatus, Reported(kCommNotWithFossil));
  PortDriver.SetFlowChars(*port, 1, 2, true);
  EXPECT_EQ(CommStatus, Reported(kCommNotWithFossil));
  size_t callsBefore = fossil.calls.size();
  PortDriver.SetPortAddress(0, 0x3F8, 4, 0);
  EXPECT_EQ(CommStatus, Reported(kCommNotWithFossil));
  PortDriver.ActivatePort(*port, true);
  PortDriver.DeactivatePort(*port, true);
  PortDriver.StartTransmitter(*port);
  EXPECT_EQ(fossil.calls.size(), callsBefore);
}

TEST_F(FossilDriverTest, FlowControlCalls) {
  ComPort* port = Open();
  ASSERT_NE(port, nullptr);
  EnableHardwareFlow(*port, 100, 50, 0x02);
  EXPECT_EQ(CommStatus, kCommBadArgument);
  EXPECT_TRUE(fossil.calls.empty());
  EnableHardwareFlow(*port, 0, 0, 0x0A);
  EXPECT_EQ(CommStatus, 0);
  ASSERT_EQ(fossil.calls.size(), 1u);
  EXPECT_EQ(fossil.calls[0].ah, 0x0F);
  EXPECT_EQ(fossil.calls[0].al, 0x02);
  EXPECT_EQ(PortDriver.HardwareFlowState(*port), 1);

  PortDriver.SetSoftwareFlow(*port, true, 0, 0, 0x03);
  EXPECT_EQ(fossil.calls.back().al, 0x01 | 0x08 | 0x02);
  EXPECT_EQ(PortDriver.SoftwareFlowState(*port), 1);
  PortDriver.SetHardwareFlow(*port, false, 0, 0, 0);
  EXPECT_EQ(fossil.calls.back().al, 0x01 | 0x08);
  EXPECT_EQ(PortDriver.HardwareFlowState(*port), 0);
  PortDriver.SetSoftwareFlow(*port, false, 0, 0, 0);
  EXPECT_EQ(fossil.calls.back().al, 0x00);
  EXPECT_EQ(PortDriver.SoftwareFlowState(*port), 0);

  FlushReceive(*port);
  EXPECT_EQ(fossil.calls.back().ah, 0x0A);
  FlushTransmit(*port);
  EXPECT_EQ(fossil.calls.back().ah, 0x09);
}

TEST_F(FossilDriverTest, BufferStatusFromTheInformationBlock) {
  struct Case {
    uint16_t flags, outputFree;
    uint16_t txFree, txUsed;
  };
  ComPort* port = Open();
  ASSERT_NE(port, nullptr);
  fossil.inputSize = 2048;
  fossil.inputFree = 2000;
  fossil.outputSize = 1024;
  for (Case c : {Case{0xA077, 1023, 0xFFFF, 0}, Case{0xA077, 900, 0, 124},
                 Case{0xA077 | FossilExactTxFree, 1023, 1024, 0},
                 Case{0x2077 | FossilExactTxFree, 1023, 1023, 1}, Case{0x2077, 1024, 0xFFFF, 0},
                 Case{0x2077, 932, 0xFFFF, 92}, Case{0x2077, 922, 0, 102}}) {
    port->flags = c.flags;
    fossil.outputFree = c.outputFree;
    uint16_t rxFree, txFree, rxUsed, txUsed;
    PortDriver.BufferStatus(*port, rxFree, txFree, rxUsed, txUsed);
    EXPECT_EQ(rxFree, 2000);
    EXPECT_EQ(rxUsed, 48);
    EXPECT_EQ(txFree, c.txFree) << std::hex << c.flags << " " << std::dec << c.outputFree;
    EXPECT_EQ(txUsed, c.txUsed) << std::hex << c.flags << " " << std::dec << c.outputFree;
  }
  EXPECT_EQ(ReceiveCount(*port), 48);
}

TEST_F(FossilDriverTest, WaitsOnAFossilPort) {
  ComPort* port = Open();
  ASSERT_NE(port, nullptr);
  DrainTransmit(*port, 100);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_TRUE(fossil.calls.empty()) << "the counts stay 0: nothing to wait for";

  // No look-ahead: the string is read byte by byte.
  fossil.input = {'O', 'K', '\r', 'x'};
  PString text;
  ReceiveStringWait(*port, text, 0, Terminators("\r"), 18);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(text, "OK\r");
  EXPECT_EQ(fossil.input.size(), 1u);
  ClearPortFlags(*port, KeepTerminator);
  for (char c : {'A', 'T', '\r'}) fossil.input.push_back(uint8_t(c));
  ReceiveStringWait(*port, text, 0, Terminators("\r"), 18);
  EXPECT_EQ(text, "xAT");
  ReceiveStringWait(*port, text, 0, Terminators("\r"), 3);
  EXPECT_EQ(CommStatus, Reported(kCommTimeout));
  EXPECT_EQ(text, "");
}

TEST_F(FossilDriverTest, TwentyEightFossilPortsFillTheRegistry) {
  std::vector<ComPort*> ports;
  for (int i = 0; i < 28; ++i) ports.push_back(Open(uint8_t(i % 4)));
  EXPECT_EQ(PortRegistry[36], ports.back());
  ComPort* extra = nullptr;
  PortDriver.OpenPort(extra, 0, 0, 0);
  EXPECT_EQ(CommStatus, kCommNoSlot);
  EXPECT_EQ(extra, nullptr);
}

}  // namespace
