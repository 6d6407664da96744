// Opening the caller's line as the BBS left it, on the machine's UARTs and
// its resident FOSSIL, and every way the open can fail.
#include <gtest/gtest.h>

#include "base/heap.h"
#include "comm/modem.h"
#include "comm/port.h"
#include "comm/uart_driver.h"
#include "doorkit/input/key_wait.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/session.h"
#include "pc/core/interrupts.h"
#include "pc/serial/serial.h"
#include "pc/serial/uart_registers.h"
#include "tests/remote/link_fixture.h"

namespace remotetest {
namespace {

using LinkOpen = LinkMachineTest;

TEST_F(LinkOpen, UartLinkRaisesTheLinesTurnsOnFlowAndKeepsSpeedAndFormat) {
  pc::UartPreset preset;
  preset.divisor = 48;         // 2400 bps
  preset.lineControl = 0x1A;   // 7 data bits, even parity, 1 stop bit
  preset.modemControl = 0x00;  // the BBS left DTR and RTS down
  pc::PresetComPort(0, preset);

  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  ComPort& port = *DoorSession.port;
  EXPECT_TRUE(DoorSession.uartInUse);
  EXPECT_TRUE(DoorSession.carrierCheck);
  EXPECT_EQ(port.baseAddress, 0x3F8);
  EXPECT_EQ(port.irqLine, 4);
  EXPECT_EQ(port.vectorNumber, 0x0C);
  EXPECT_TRUE(peer->outputs().dtr);
  EXPECT_TRUE(peer->outputs().rts);
  EXPECT_EQ(port.hwStopMark, 4000);
  EXPECT_EQ(port.hwResumeMark, 500);
  EXPECT_FALSE(TestPortFlags(port, DropLinesOnClose));
  EXPECT_TRUE(TestPortFlags(port, RestoreOnClose));
  ASSERT_NE(DoorSession.modem, nullptr);
  EXPECT_EQ(DoorSession.modem->port, &port);

  UartRegisters now = ReadUartRegisters(0x3F8);
  EXPECT_EQ(now.divisorLow, 48);
  EXPECT_EQ(now.divisorHigh, 0);
  EXPECT_EQ(now.lineControl, 0x1A);
  EXPECT_TRUE(now.fifoOn) << "the link turns the FIFO on";

  // The line works both ways through the interrupt handler.
  for (char c : std::string("hi")) PortDriver.TransmitChar(port, uint8_t(c));
  peer->Send("ok");
  ASSERT_TRUE(RunUntil([&] { return peer->received() == "hi" && ReceiveCount(port) == 2; }));
}

TEST_F(LinkOpen, DriverByteChoosesTheDriver) {
  struct Case {
    uint8_t driver;
    bool uart;
  };
  for (Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{4, true}, Case{3, false}}) {
    Boot({.fossil = !c.uart});
    SetLinkFields(1, c.driver);
    OpenRemoteLink();
    ASSERT_NE(DoorSession.port, nullptr) << int(c.driver);
    EXPECT_EQ(DoorSession.uartInUse, c.uart) << int(c.driver);
    // The FOSSIL's ports live in the registry's slots from 9 on.
    EXPECT_EQ(DoorSession.port->registrySlot >= kFirstFossilSlot, !c.uart) << int(c.driver);
    if (!c.uart) {
      EXPECT_TRUE(TestPortFlags(*DoorSession.port, FossilTxWait | FossilTxSlack));
    }
    ShutDownRemoteLink();
  }
}

TEST_F(LinkOpen, FossilLinkCarriesTheCall) {
  Boot({.fossil = true});
  SetLinkFields(1, kFossilDriverByte);
  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  EXPECT_TRUE(peer->outputs().dtr);
  EXPECT_TRUE(peer->outputs().rts);
  ComPort& port = *DoorSession.port;
  for (char c : std::string("wall")) PortDriver.TransmitChar(port, uint8_t(c));
  peer->Send("\x1b[A");
  ASSERT_TRUE(RunUntil([&] { return peer->received() == "wall" && ReceiveCount(port) == 3; }));
  SetCarrier(false);
  ASSERT_TRUE(RunUntil([&] { return !CarrierDetect(port); }));
  ShutDownRemoteLink();
  EXPECT_EQ(DoorSession.port, nullptr);
  EXPECT_EQ(DoorSession.modem, nullptr);
}

// The configuration's interrupt line and base address, used only together
// and only with the UART driver.
TEST_F(LinkOpen, ConfiguredAddressAndInterruptLine) {
  struct Case {
    const char* name;
    uint8_t portNumber, irq;
    uint16_t configBase;
    uint16_t base;
    uint8_t usedIrq, vector;
    bool slave;
  };
  const Case cases[] = {
      {"COM2 with IRQ 0 uses the table", 2, 0, 0, 0x2F8, 3, 0x0B, false},
      {"COM2 at 2E8h on IRQ 10", 2, 10, 0x2E8, 0x2E8, 10, 0x72, true},
      {"an IRQ without a base", 2, 5, 0, 0x2F8, 3, 0x0B, false},
      {"a base without an IRQ", 2, 0, 0x2E8, 0x2F8, 3, 0x0B, false},
      {"IRQ 1 has no vector", 2, 1, 0x2E8, 0x2F8, 3, 0x0B, false},
      {"IRQ 16 is beyond the controllers", 2, 16, 0x2E8, 0x2F8, 3, 0x0B, false},
      {"COM1 at 3F8h on IRQ 7", 1, 7, 0x3F8, 0x3F8, 7, 0x0F, false},
  };
  for (const Case& c : cases) {
    Boot({});
    SetLinkFields(c.portNumber, 0, c.irq, c.configBase);
    DoorSession.carrierCheck = false;  // only COM1 and COM2 have a caller
    pc::FarPtr before = pc::GetVector(c.vector);
    OpenRemoteLink();
    ASSERT_NE(DoorSession.port, nullptr) << c.name;
    ComPort& port = *DoorSession.port;
    EXPECT_EQ(port.baseAddress, c.base) << c.name;
    EXPECT_EQ(port.irqLine, c.usedIrq) << c.name;
    EXPECT_EQ(port.vectorNumber, c.vector) << c.name;
    EXPECT_EQ(TestPortFlags(port, SlaveInterrupt), c.slave) << c.name;
    EXPECT_NE(pc::GetVector(c.vector), before) << c.name << ": the door's handler is in place";
    ShutDownRemoteLink();
    EXPECT_EQ(pc::GetVector(c.vector), before) << c.name << ": the vector is given back";
  }
}

TEST_F(LinkOpen, CarrierSwitchOffOpensWithoutCarrier) {
  SetCarrier(false);
  DoorSession.carrierCheck = false;  // "-C"
  EXPECT_EQ(ExitLevelOf([] { OpenRemoteLink(); }), -1);
  ASSERT_NE(DoorSession.port, nullptr);
  EXPECT_FALSE(DoorSession.carrierCheck);
  EXPECT_TRUE(peer->outputs().dtr);
}

// Each failure ends the door with its message on the local screen only and
// the status code's low byte, or 99, as the error level.
TEST_F(LinkOpen, FailuresEndWithTheirLevels) {
  struct Case {
    const char* name;
    LinkMachineOptions machine;
    uint8_t portNumber, driver;
    std::function<void()> arrange;
    const char* message;
    int level;
  };
  const Case cases[] = {
      {"no FOSSIL", {}, 1, kFossilDriverByte, [] {}, "Failed to open port...", 134},
      {"no UART", {.com1Present = false}, 1, 0, [] {}, "Failed to open port...", 202},
      {"no memory",
       {},
       1,
       0,
       [] { heapLimitBytes = heapBytesInUse + 100; },
       "Failed to open port...",
       8},
      {"no slot",
       {},
       1,
       0,
       [] {
         static ComPort placeholder;
         for (int slot = 1; slot <= kRegistrySlots; ++slot) PortRegistry[slot] = &placeholder;
       },
       "Failed to open port...",
       84},
      {"port number 0", {}, 0, 0, [] {}, "Failed to open port...", 8901 & 0xFF},
      {"port number 9", {}, 9, 0, [] {}, "Failed to open port...", 8901 & 0xFF},
      {"no carrier", {}, 1, 0, [] {}, "No carrier...", 99},
  };
  for (const Case& c : cases) {
    Boot(c.machine);
    SetLinkFields(c.portNumber, c.driver);
    if (c.level == 99) SetCarrier(false);
    c.arrange();
    EXPECT_EQ(ExitLevelOf([] { OpenRemoteLink(); }), c.level) << c.name;
    std::string screen = ScreenText();
    EXPECT_NE(screen.find(c.message), std::string::npos) << c.name << "\n" << screen;
    EXPECT_NE(screen.find("Error code: " + std::to_string(c.level)), std::string::npos)
        << c.name << "\n"
        << screen;
    if (peer != nullptr) {
      EXPECT_EQ(peer->received(), "") << c.name << ": nothing reaches the caller";
    }
    for (int slot = 1; slot <= kRegistrySlots; ++slot) {
      if (c.level == 84) PortRegistry[slot] = nullptr;
    }
    // What the exit handler does after the failed open must be safe.
    heapLimitBytes = UINT32_MAX;
    ShutDownRemoteLink();
    EXPECT_EQ(DoorSession.port, nullptr) << c.name;
  }
}

}  // namespace
}  // namespace remotetest

namespace remotetest {
namespace {

// A caller's cursor keys at 2400 bps: each byte of the sequence comes a
// character time (4.2 ms) after the one before.
TEST_F(LinkOpen, CursorKeysAt2400Bps) {
  pc::PresetComPort(0, {48, 0x03, 0x03});
  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  struct Case {
    const char* sequence;
    uint8_t key;
  };
  for (Case c :
       {Case{"\x1b[A", 0xC8}, Case{"\x1b[B", 0xD0}, Case{"\x1b[C", 0xCD}, Case{"\x1b[D", 0xCB},
        Case{"\x1b[H", 0xC7}, Case{"\x1b[K", 0xCF}, Case{"\x1b[X", 'X'}, Case{"q", 'q'}}) {
    peer->Send(c.sequence);
    EXPECT_EQ(GetKey(), c.key) << c.sequence + 1;
  }
}

}  // namespace
}  // namespace remotetest
