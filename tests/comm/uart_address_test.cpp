#include <gtest/gtest.h>

#include <memory>

#include "comm/uart_driver.h"
#include "pc/core/memory.h"
#include "pc/core/pic.h"
#include "pc/serial/uart.h"
#include "uart_fixture.h"

namespace {

constexpr uint8_t kCom2 = 1, kCom3 = 2, kCom4 = 3;
constexpr uint16_t kModelByteOffset = 0xFFFE;
constexpr uint16_t kConfigTableSegment = 0xF000;
constexpr uint16_t kConfigTableOffset = 0xE6F5;

// A UART the machine does not place by itself (the PS/2 COM3 and COM4, or
// COM2 moved to IRQ 10), with a peer on its line.
struct ExtraUart {
  ExtraUart(uint16_t baseAddress, int irqNumber) : base(baseAddress), irq(irqNumber) {
    pc::UartSetup setup;
    setup.base = base;
    setup.irq = &irq;
    uart = std::make_unique<pc::Uart>(setup);
    pc::AttachIo(base, 8, uart.get());
    uart->AttachLine(&peer);
  }
  ~ExtraUart() { pc::DetachIo(base, 8); }
  uint16_t base;
  pc::SharedIrq irq;
  std::unique_ptr<pc::Uart> uart;
  pc::ScriptedPeer peer;
};

// The BIOS's system configuration: model byte, and int 15h function C0h.
void SetMachineModel(uint8_t modelByte, bool answers, uint8_t model, uint8_t submodel) {
  pc::PokeByte(pc::kRomSegment, kModelByteOffset, modelByte);
  pc::PokeByte(kConfigTableSegment, kConfigTableOffset + 2, model);
  pc::PokeByte(kConfigTableSegment, kConfigTableOffset + 3, submodel);
  pc::SetVector(0x15, pc::AllocateNativeStub([answers](pc::Regs& regs) {
                  if (regs.ax != 0xC000) return;
                  regs.set_carry(!answers);
                  if (!answers) return;
                  regs.es = kConfigTableSegment;
                  regs.bx = kConfigTableOffset;
                }));
}

class UartAddressTest : public commtest::UartMachineTest {};

TEST_F(UartAddressTest, Com3FollowsTheMachineClassWhenAskedTo) {
  struct Case {
    uint8_t modelByte;
    bool answers;
    uint8_t model, submodel;
    bool ps2;
  };
  const Case cases[] = {
      {0xFC, true, 0xFC, 0x04, true},    // PS/2 model 50
      {0xF8, true, 0xF8, 0x00, true},    // PS/2 model 80
      {0xFC, true, 0xFC, 0x01, false},   // AT
      {0xFC, true, 0xFC, 0x84, false},   // submodel marked as no PS/2
      {0xFC, false, 0xFC, 0x04, false},  // no configuration service
      {0xFF, true, 0xF8, 0x00, false},   // a PC by its model byte
  };
  for (const Case& c : cases) {
    Boot(pc::UartType::k16550A);
    ExtraUart ps2Com3(0x3220, 3);
    SetMachineModel(c.modelByte, c.answers, c.model, c.submodel);
    ComPort* port = nullptr;
    PortDriver.OpenPort(port, kCom3, 100, 100);
    ASSERT_EQ(CommStatus, 0);
    EXPECT_EQ(port->baseAddress, c.ps2 ? 0x3220 : 0x3E8) << int(c.modelByte);
    EXPECT_EQ(port->irqLine, c.ps2 ? 3 : 4);
    EXPECT_EQ(port->vectorNumber, c.ps2 ? 0x0B : 0x0C);
    PortDriver.ClosePort(port);
  }
}

TEST_F(UartAddressTest, TheMachinesBiosIsAnAtSoCom3IsTheIsaOne) {
  ComPort* port = nullptr;
  PortDriver.OpenPort(port, kCom3, 100, 100);
  ASSERT_EQ(CommStatus, 0);
  EXPECT_EQ(port->baseAddress, 0x3E8);
  EXPECT_EQ(port->irqLine, 4);
  PortDriver.ClosePort(port);
}

TEST_F(UartAddressTest, Com34ModesAndAddressesSetByTheProgram) {
  ExtraUart ps2Com4(0x3228, 3);
  com34AddressMode = kCom34AlwaysPs2;
  ComPort* port = nullptr;
  PortDriver.OpenPort(port, kCom4, 100, 100);
  ASSERT_EQ(CommStatus, 0);
  EXPECT_EQ(port->baseAddress, 0x3228);
  PortDriver.ClosePort(port);

  com34AddressMode = kCom34AlwaysIsa;
  PortDriver.OpenPort(port, kCom4, 100, 100);
  ASSERT_EQ(CommStatus, 0);
  EXPECT_EQ(port->baseAddress, 0x2E8);
  PortDriver.ClosePort(port);

  // After the program places COM3 itself, the tables are used as set.
  PortDriver.SetPortAddress(kCom3, 0x3228, 0, 0);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(com34AddressMode, kCom34AsSet);
  PortDriver.OpenPort(port, kCom3, 100, 100);
  ASSERT_EQ(CommStatus, 0);
  EXPECT_EQ(port->baseAddress, 0x3228);
  EXPECT_EQ(port->irqLine, 4);
  PortDriver.ClosePort(port);
}

TEST_F(UartAddressTest, SetPortAddressDerivesIrqAndVectorFromEachOther) {
  struct Case {
    uint8_t irq, vector;
    uint8_t tableIrq, tableVector;
  };
  for (Case c : {Case{10, 0, 10, 0x72}, Case{0, 0x0D, 5, 0x0D}, Case{7, 0, 7, 0x0F},
                 Case{0, 0x77, 15, 0x77}, Case{5, 0x0C, 5, 0x0C}}) {
    InitUartDriver();
    PortDriver.SetPortAddress(kCom2, 0, c.irq, c.vector);
    EXPECT_EQ(CommStatus, 0);
    EXPECT_EQ(portIrqTable[kCom2], c.tableIrq);
    EXPECT_EQ(portVectorTable[kCom2], c.tableVector);
    EXPECT_EQ(portBaseTable[kCom2], 0x2F8) << "base 0 keeps the base";
  }
  // What the controllers cannot serve leaves the tables alone.
  InitUartDriver();
  for (auto [index, irq, vector] :
       {std::tuple{8, 3, 0}, std::tuple{1, 16, 0}, std::tuple{1, 0, 0x21}}) {
    PortDriver.SetPortAddress(uint8_t(index), 0x1234, uint8_t(irq), uint8_t(vector));
    EXPECT_EQ(CommStatus, kCommBadArgument);
  }
  EXPECT_EQ(portBaseTable[kCom2], 0x2F8);
  EXPECT_EQ(portIrqTable[kCom2], 3);
}

TEST_F(UartAddressTest, PortOnIrq10UsesTheSecondControllerAndAcknowledgesBoth) {
  pc::MachineConfig config;
  config.uartPresent[kCom2] = false;
  Boot(pc::UartType::k16550A, config);
  ExtraUart com2(0x2F8, 10);
  PortDriver.SetPortAddress(kCom2, 0, 10, 0);
  ComPort* port = nullptr;
  PortDriver.OpenPort(port, kCom2, 100, 100);
  ASSERT_EQ(CommStatus, 0);
  EXPECT_TRUE(port->flags & SlaveInterrupt);
  EXPECT_EQ(pc::InPort(pc::kPicSlaveData) & 0x04, 0) << "IRQ 10 unmasked";
  EXPECT_EQ(pc::InPort(pc::kPicMasterData) & 0x04, 0) << "cascade unmasked";

  com2.peer.Send("ab");
  ASSERT_TRUE(commtest::RunUntil([&] { return port->rxCount == 2; }));
  EXPECT_EQ(ReceiveAll(*port), "ab");
  pc::PicPair& pic = pc::TheMachine().pic;
  EXPECT_EQ(pic.master.isr, 0);
  EXPECT_EQ(pic.slave.isr, 0);

  PortDriver.ClosePort(port);
  EXPECT_NE(pc::InPort(pc::kPicSlaveData) & 0x04, 0) << "IRQ 10 masked again";
  EXPECT_EQ(pc::InPort(pc::kPicMasterData) & 0x04, 0) << "the cascade stays open";
}

}  // namespace
