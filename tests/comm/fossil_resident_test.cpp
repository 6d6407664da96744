// The FOSSIL driver and the layers above it against the machine's resident
// FOSSIL on COM1.
#include <gtest/gtest.h>

#include "comm/fossil_driver.h"
#include "comm/modem.h"
#include "comm/port_waits.h"
#include "pc/serial/fossil.h"
#include "uart_fixture.h"

namespace {

using commtest::RunUntil;

class ResidentFossilTest : public commtest::UartMachineTest {
 protected:
  void SetUp() override {
    commtest::UartMachineTest::SetUp();
    pc::InstallFossil();
    pc::FossilPortAt(0)->AttachLine(&line);
    InstallFossilDriver();
    PortDriver.OpenPort(port, 0, 0, 0);
    ASSERT_EQ(CommStatus, 0);
    ASSERT_NE(port, nullptr);
  }
  void TearDown() override {
    PortDriver.ClosePort(port);
    pc::FossilPortAt(0)->AttachLine(nullptr);
    commtest::UartMachineTest::TearDown();
  }
  pc::ScriptedPeer line;
  ComPort* port = nullptr;
};

TEST_F(ResidentFossilTest, LineSettingsReachTheFossil) {
  EXPECT_EQ(port->baudRate, 38400) << "as the FOSSIL reports it";
  PortDriver.SetLine(*port, 2400, kParityEven, 7, 2);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(pc::FossilPortAt(0)->bitsPerSecond(), 2400u);
  EXPECT_EQ(pc::FossilPortAt(0)->lineControl(), 0x18 | 0x04 | 0x02);
  int32_t speed = 0;
  uint8_t parity, dataBits, stopBits;
  PortDriver.GetLine(*port, speed, parity, dataBits, stopBits, true);
  EXPECT_EQ(speed, 2400);
}

TEST_F(ResidentFossilTest, BytesBothWaysAndTheBufferCounts) {
  for (char c : std::string("hello")) PortDriver.TransmitChar(*port, uint8_t(c));
  EXPECT_EQ(CommStatus, 0);
  ASSERT_TRUE(RunUntil([&] { return line.received() == "hello"; }));

  line.Send("abc\rdef");
  ASSERT_TRUE(RunUntil([&] { return ReceiveCount(*port) == 7; }));
  PString text;
  ClearPortFlags(*port, KeepTerminator);
  ReceiveStringWait(*port, text, 0, Terminators("\r"), 18);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(ReceiveCount(*port), 3);
  FlushReceive(*port);
  EXPECT_FALSE(PortDriver.ReceiveReady(*port));
}

TEST_F(ResidentFossilTest, BufferStatusReportsRoomOnlyWhenNearlyEmpty) {
  uint16_t rxFree, txFree, rxUsed, txUsed;
  PortDriver.BufferStatus(*port, rxFree, txFree, rxUsed, txUsed);
  EXPECT_EQ(txFree, 0xFFFF);
  EXPECT_EQ(txUsed, 0);
  EXPECT_EQ(rxUsed, 0);
  EXPECT_EQ(rxFree, pc::kFossilReceiveBytes);

  line.SetRefusing(true);
  for (int i = 0; i < 200; ++i) PortDriver.TransmitChar(*port, 'q');
  PortDriver.BufferStatus(*port, rxFree, txFree, rxUsed, txUsed);
  EXPECT_EQ(txFree, 0) << "80 per cent free is not room";
  EXPECT_GE(txUsed, 198);
  EXPECT_LE(txUsed, 200);
  line.SetRefusing(false);
  ASSERT_TRUE(RunUntil([&] { return line.received().size() == 200; }));
  PortDriver.BufferStatus(*port, rxFree, txFree, rxUsed, txUsed);
  EXPECT_EQ(txFree, 0xFFFF);
}

TEST_F(ResidentFossilTest, CarrierAndFlowControl) {
  line.SetInputs({.cts = true, .dsr = true, .dcd = true});
  EXPECT_TRUE(CarrierDetect(*port));
  line.SetInputs({.cts = true, .dsr = true, .dcd = false});
  EXPECT_FALSE(CarrierDetect(*port));
  EnableHardwareFlow(*port, 4000, 500, 0x0A);
  EXPECT_EQ(CommStatus, 0);
  SetDTR(*port, false);
  EXPECT_FALSE(line.outputs().dtr);
  SetDTR(*port, true);
  EXPECT_TRUE(line.outputs().dtr);
}

TEST_F(ResidentFossilTest, ModemAnswersReadByteByByte) {
  line.onByte = [this](uint8_t byte) {
    if (byte == '\r') line.Send("ATH0\r\r\nOK\r\n");
  };
  HayesModem* modem = nullptr;
  CreateModem(modem, *port);
  ASSERT_NE(modem, nullptr);
  SendModemCommand(*modem, kModemHook, 0);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(modem->lastResponse, "OK");
  line.onByte = [this](uint8_t byte) {
    if (byte == '\r') line.Send("\r\nCONNECT 9600/ARQ\r\n");
  };
  SendModemCommand(*modem, kModemAnswer, kNoArgument);
  EXPECT_EQ(CommStatus, kModemConnect);
  EXPECT_EQ(modem->connectSpeed, 9600);
  DisposeModem(modem);
}

}  // namespace
