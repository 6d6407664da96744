#include <gtest/gtest.h>

#include "comm/uart_driver.h"
#include "pc/core/pic.h"
#include "pc/serial/uart_registers.h"
#include "uart_fixture.h"

namespace {

using commtest::Reg;

constexpr uint16_t kCom1 = 0x3F8;
constexpr uint8_t kCom1Vector = 0x0C;

class UartOpenTest : public commtest::UartMachineTest {};

TEST_F(UartOpenTest, OpenFindsTheUartAndKeepsTheLineAsFound) {
  // The BBS left 9600 bps, even parity, 8 data bits, 1 stop bit, DTR and RTS up.
  pc::PresetComPort(0, pc::UartPreset{12, 0x1B, 0x03});
  pc::FarPtr vectorBefore = pc::GetVector(kCom1Vector);
  ComPort* port = OpenCom1(2000, 500);
  ASSERT_NE(port, nullptr);

  EXPECT_EQ(port->baseAddress, kCom1);
  EXPECT_EQ(port->baudRate, 9600);
  EXPECT_EQ(port->parity, kParityEven);
  EXPECT_EQ(port->dataBits, 8);
  EXPECT_EQ(port->stopBits, 1);
  EXPECT_EQ(port->lineControl, 0);
  EXPECT_EQ(Reg(kCom1, pc::kUartLineControl), 0x1B);
  EXPECT_EQ(Reg(kCom1, pc::kUartModemControl), pc::kMcrDtr | pc::kMcrRts | pc::kMcrOut2);
  EXPECT_EQ(port->modemControl, pc::kMcrDtr | pc::kMcrRts | pc::kMcrOut2);
  EXPECT_EQ(Reg(kCom1, pc::kUartInterruptEnable), 0x0D);
  EXPECT_EQ(port->savedState.vector, vectorBefore);
  EXPECT_NE(pc::GetVector(kCom1Vector), vectorBefore);
  EXPECT_EQ(pc::InPort(pc::kPicMasterData) & 0x10, 0) << "IRQ 4 unmasked";
  EXPECT_EQ(port->registrySlot, 1);
  EXPECT_EQ(port->entrySlot, 1);
  EXPECT_EQ(PortRegistry[1], port);
  EXPECT_EQ(port->flags, DefaultPortFlags);
  EXPECT_TRUE(port->canPeek);
  EXPECT_EQ(port->rxSize, 2000);
  EXPECT_EQ(port->txSize, 500);
  EXPECT_FALSE(port->noIerKick);
}

TEST_F(UartOpenTest, FailedOpensLeaveNothingBehind) {
  ComPort* port = reinterpret_cast<ComPort*>(this);
  PortDriver.OpenPort(port, 0, 9, 100);
  EXPECT_EQ(CommStatus, kCommOutOfRange);
  EXPECT_EQ(port, nullptr);
  PortDriver.OpenPort(port, 0, 100, 65522);
  EXPECT_EQ(CommStatus, kCommOutOfRange);

  PortDriver.OpenPort(port, 4, 100, 100);  // nothing at COM5
  EXPECT_EQ(CommStatus, kCommNoUart);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(heapBytesInUse, 0u);

  heapLimitBytes = sizeof(ComPort) + 100 + 50;  // record and receive ring only
  PortDriver.OpenPort(port, 0, 100, 100);
  EXPECT_EQ(CommStatus, kCommNoMemory);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(heapBytesInUse, 0u);
  EXPECT_EQ(PortRegistry[1], nullptr);
}

TEST_F(UartOpenTest, OpenFullSetsTheLineFlagsAndModemLines) {
  pc::PresetComPort(0, pc::UartPreset{3, 0x03, 0x00});
  ComPort* port = nullptr;
  PortDriver.OpenPortFull(port, 0, 2400, kParityOdd, 7, 2, 100, 100, RaiseLinesOnOpen | 0xFFFF);
  ASSERT_EQ(CommStatus, 0);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(Reg(kCom1, pc::kUartLineControl), 0x08 | 0x02 | 0x04);
  EXPECT_EQ(port->baudRate, 2400);
  EXPECT_EQ(port->flags, 0xFFFF & ~SlaveInterrupt);
  EXPECT_EQ(Reg(kCom1, pc::kUartModemControl), pc::kMcrDtr | pc::kMcrRts | pc::kMcrOut2);
  EXPECT_TRUE(peer->outputs().dtr);

  ComPort* second = nullptr;
  PortDriver.OpenPortFull(second, 1, 5, kParityNone, 8, 1, 100, 100, DefaultPortFlags);
  EXPECT_EQ(CommStatus, Reported(kCommBadSpeed));
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(PortRegistry[2], nullptr);
  PortDriver.ClosePort(port);
  EXPECT_EQ(port, nullptr);
}

TEST_F(UartOpenTest, GetLineDecodesDivisorAndLineControl) {
  struct Case {
    uint16_t divisor;
    uint8_t lineControl;
    int32_t speed;
    uint8_t parity, dataBits, stopBits;
  };
  const Case cases[] = {
      {0, 0x03, 115200, kParityNone, 8, 1}, {3, 0x03, 38400, kParityNone, 8, 1},
      {12, 0x1B, 9600, kParityEven, 8, 1},  {48, 0x0A, 2400, kParityOdd, 7, 1},
      {1, 0x2B, 115200, kParityMark, 8, 1}, {6, 0x3F, 19200, kParitySpace, 8, 2},
      {96, 0x04, 1200, kParityNone, 5, 2},  {384, 0x13, 300, kParityNone, 8, 1},
  };
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  for (const Case& c : cases) {
    pc::PresetComPort(0, pc::UartPreset{c.divisor, c.lineControl, 0x0B});
    int32_t speed = 0;
    uint8_t parity = 9, dataBits = 0, stopBits = 0;
    PortDriver.GetLine(*port, speed, parity, dataBits, stopBits, true);
    EXPECT_EQ(speed, c.speed) << "divisor " << c.divisor;
    EXPECT_EQ(parity, c.parity) << "LCR " << int(c.lineControl);
    EXPECT_EQ(dataBits, c.dataBits) << "LCR " << int(c.lineControl);
    EXPECT_EQ(stopBits, c.stopBits) << "LCR " << int(c.lineControl);
    EXPECT_EQ(Reg(kCom1, pc::kUartLineControl), c.lineControl) << "line control put back";
    EXPECT_EQ(port->baudRate, c.speed);
  }
}

TEST_F(UartOpenTest, SetLineProgramsTheDivisorOrReportsABadSpeed) {
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  PortDriver.SetLine(*port, 19200, kParityNone, 8, 1);
  EXPECT_EQ(CommStatus, 0);
  int32_t speed;
  uint8_t parity, dataBits, stopBits;
  PortDriver.GetLine(*port, speed, parity, dataBits, stopBits, true);
  EXPECT_EQ(speed, 19200);
  for (int32_t bad : {9, 115201, -1}) {
    PortDriver.SetLine(*port, bad, kParityEven, 7, 1);
    EXPECT_EQ(CommStatus, Reported(kCommBadSpeed));
    EXPECT_EQ(Reg(kCom1, pc::kUartLineControl), 0x03) << "line unchanged";
  }
  // Speed 0 keeps the divisor and changes the format.
  PortDriver.SetLine(*port, 0, kParityEven, 7, 1);
  PortDriver.GetLine(*port, speed, parity, dataBits, stopBits, true);
  EXPECT_EQ(speed, 19200);
  EXPECT_EQ(parity, kParityEven);
  EXPECT_EQ(dataBits, 7);
}

TEST_F(UartOpenTest, CloseRestoresRegistersAndVectorAndDropsTheLines) {
  pc::PresetComPort(0, pc::UartPreset{12, 0x1B, 0x03});
  pc::FarPtr vectorBefore = pc::GetVector(kCom1Vector);
  uint8_t masterMaskBefore = pc::InPort(pc::kPicMasterData);
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  PortDriver.SetLine(*port, 57600, kParityNone, 8, 1);
  PortDriver.ClosePort(port);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(PortRegistry[1], nullptr);
  EXPECT_EQ(pc::GetVector(kCom1Vector), vectorBefore);
  EXPECT_EQ(Reg(kCom1, pc::kUartLineControl), 0x1B);
  EXPECT_EQ(Reg(kCom1, pc::kUartInterruptEnable), 0x00);
  pc::OutPort(kCom1 + pc::kUartLineControl, 0x9B);
  EXPECT_EQ(Reg(kCom1, pc::kUartDivisorLow), 12);
  EXPECT_EQ(Reg(kCom1, pc::kUartDivisorHigh), 0);
  pc::OutPort(kCom1 + pc::kUartLineControl, 0x1B);
  EXPECT_EQ(Reg(kCom1, pc::kUartModemControl), 0) << "DropLinesOnClose";
  EXPECT_FALSE(peer->outputs().dtr);
  EXPECT_EQ(pc::InPort(pc::kPicMasterData), masterMaskBefore | 0x10);
}

TEST_F(UartOpenTest, CloseWithoutRestoreKeepsTheLineButTurnsOut2Off) {
  pc::PresetComPort(0, pc::UartPreset{12, 0x1B, 0x03});
  pc::FarPtr vectorBefore = pc::GetVector(kCom1Vector);
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  ClearPortFlags(*port, RestoreOnClose | DropLinesOnClose);
  PortDriver.SetLine(*port, 2400, kParityNone, 8, 1);
  // The reference handed in may be the registry slot itself.
  PortRegistry[1]->closeProc(PortRegistry[1]);
  EXPECT_EQ(PortRegistry[1], nullptr);
  EXPECT_EQ(pc::GetVector(kCom1Vector), vectorBefore);
  EXPECT_EQ(Reg(kCom1, pc::kUartLineControl), 0x03);
  EXPECT_EQ(Reg(kCom1, pc::kUartModemControl), pc::kMcrDtr | pc::kMcrRts);
  EXPECT_TRUE(peer->outputs().dtr);
}

TEST_F(UartOpenTest, CloseAllPortsClosesOpenUartPorts) {
  ComPort* first = OpenCom1();
  ComPort* second = nullptr;
  PortDriver.OpenPort(second, 1, 100, 100);
  ASSERT_EQ(CommStatus, 0);
  EXPECT_EQ(second->registrySlot, 2);
  EXPECT_EQ(second->entrySlot, 2);
  ASSERT_NE(first, nullptr);
  CloseAllPorts();
  EXPECT_EQ(PortRegistry[1], nullptr);
  EXPECT_EQ(PortRegistry[2], nullptr);
  EXPECT_EQ(heapBytesInUse, 0u);
  // The entries are free again: a new open gets entry 1.
  ComPort* again = OpenCom1();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->entrySlot, 1);
}

class UartTypeTest : public commtest::UartMachineTest {};

TEST_F(UartTypeTest, DetectsEachTypeAndLeavesTheFifoAsFound) {
  struct Case {
    pc::UartType model;
    uint8_t type;
  };
  for (Case c :
       {Case{pc::UartType::k8250B, kUart8250B}, Case{pc::UartType::k16450, kUart16450},
        Case{pc::UartType::k16550, kUart16550}, Case{pc::UartType::k16550A, kUart16550A}}) {
    Boot(c.model);
    EXPECT_EQ(DetectUartType(kCom1, true), c.type) << UartTypeName(c.type);
    EXPECT_FALSE(FifoEnabled(kCom1)) << "a FIFO that was off stays off";
  }
  EXPECT_EQ(DetectUartType(0x4220, true), kUartNone);

  Boot(pc::UartType::k16550A);
  SetFifo(kCom1, true, 4);
  EXPECT_TRUE(FifoEnabled(kCom1));
  EXPECT_EQ(DetectUartType(kCom1, true), kUart16550A);
  EXPECT_TRUE(FifoEnabled(kCom1)) << "a FIFO that was on stays on";
  SetFifo(kCom1, false, 0);
  EXPECT_FALSE(FifoEnabled(kCom1));
}

TEST_F(UartTypeTest, An8250BPortSkipsTheEnableRegisterKick) {
  Boot(pc::UartType::k8250B);
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(port->noIerKick);
  peer->Send("x");
  ASSERT_TRUE(commtest::RunUntil([&] { return port->rxCount == 1; }));
}

TEST_F(UartTypeTest, SaveAndRestoreCaptureTheFifoOfA16550A) {
  SetFifo(kCom1, true, 14);
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->savedState.interruptId & 0xC0, 0xC0);
  SetFifo(kCom1, false, 0);
  UartState state = port->savedState;
  PortDriver.RestoreUartState(*port, state);
  EXPECT_TRUE(FifoEnabled(kCom1));
}

}  // namespace
