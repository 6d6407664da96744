// Register-level behaviour of the UART: what a driver reads and writes.
#include "uart_fixture.h"

namespace pc {
namespace {

using UartRegisters = UartFixture;

TEST_F(UartRegisters, DlabSwitchesOffsetsZeroAndOneToTheDivisorLatch) {
  Out(kUartInterruptEnable, kIerReceivedData | kIerModemStatus);
  SetDivisor(0x0180, kLcrDlab | 0x03);  // stays in DLAB
  EXPECT_EQ(In(kUartData), 0x80);
  EXPECT_EQ(In(kUartInterruptEnable), 0x01);
  Out(kUartLineControl, 0x03);
  EXPECT_EQ(In(kUartInterruptEnable), kIerReceivedData | kIerModemStatus);
  EXPECT_EQ(ComUart(0)->BitsPerSecond(), 300u);  // 115200 / 384
}

TEST_F(UartRegisters, ReservedBitsReadZeroAsDriversCheckForPresence) {
  Out(kUartInterruptEnable, 0xFF);
  Out(kUartModemControl, 0xFF);
  EXPECT_EQ(In(kUartInterruptEnable) & 0xF0, 0);
  EXPECT_EQ(In(kUartModemControl) & 0xE0, 0);
  EXPECT_EQ(In(kUartInterruptId) & 0x30, 0);
  Out(kUartModemControl, 0);
  Out(kUartInterruptEnable, 0);
  EXPECT_EQ(In(kUartInterruptEnable), 0);
}

TEST_F(UartRegisters, NothingAtAnAbsentPortReadsAllOnes) {
  MachineConfig config;
  config.uartPresent = {true, false, false, false, false, false, false, false};
  ResetMachine(config);
  InstallSerial();
  EXPECT_EQ(ComUart(1), nullptr);
  EXPECT_EQ(InPort(0x2F8 + kUartLineStatus), 0xFF);
  EXPECT_NE(InPort(0x3F8 + kUartLineStatus), 0xFF);
}

TEST_F(UartRegisters, PortsAsTheBbsLeftThemAndTheBiosTable) {
  // Out of the box: 38400 8N1 with DTR and RTS up.
  EXPECT_EQ(In(kUartLineControl), 0x03);
  EXPECT_EQ(In(kUartModemControl), kMcrDtr | kMcrRts);
  EXPECT_EQ(ComUart(0)->BitsPerSecond(), 38400u);
  PresetComPort(0, UartPreset{.divisor = 12, .lineControl = 0x1A, .modemControl = kMcrDtr});
  EXPECT_EQ(In(kUartLineControl), 0x1A);
  EXPECT_EQ(In(kUartModemControl), kMcrDtr);
  EXPECT_EQ(ComUart(0)->BitsPerSecond(), 9600u);
  EXPECT_EQ(peer->outputs(), (ModemOutputs{.dtr = true}));
  // The BIOS data area lists COM1-COM4 at 0040:0000.
  const uint16_t bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PeekWord(kBiosDataSegment, uint16_t(2 * i)), bases[i]);
  EXPECT_EQ(InPort(0x4220 + kUartLineStatus), 0xFF);  // COM5 is not fitted by default
}

TEST_F(UartRegisters, InterruptIdentificationFollowsThePriorities) {
  Out(kUartModemControl, kMcrDtr | kMcrRts | kMcrOut2);
  peer->SetInputs({.cts = true});        // modem status change
  peer->Send("A", kReceiveParityError);  // received data with a line error
  Step(CharTime());
  Out(kUartInterruptEnable, kIerWritable);  // THR empty as well
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirLineStatus);
  In(kUartLineStatus);
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirReceivedData);
  EXPECT_EQ(In(kUartData), 'A');
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirThrEmpty);  // this read clears it
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirModemStatus);
  In(kUartModemStatus);
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirNonePending);
  EXPECT_FALSE(Irq4Line());
}

TEST_F(UartRegisters, ThrEmptyInterruptOnEnableClearedByIirReadOrThrWrite) {
  Out(kUartModemControl, kMcrOut2);
  Out(kUartInterruptEnable, kIerThrEmpty);
  EXPECT_TRUE(Irq4Line());
  EXPECT_EQ(In(kUartInterruptId), kIirThrEmpty);
  EXPECT_FALSE(Irq4Line());
  EXPECT_EQ(In(kUartInterruptId), kIirNonePending);

  // Writing THR: the byte moves to the idle shift register at once, so the
  // holding register is empty again and interrupts; the second byte waits.
  Out(kUartData, 'x');
  EXPECT_TRUE(Irq4Line());
  Out(kUartData, 'y');
  EXPECT_FALSE(Irq4Line());
  EXPECT_EQ(In(kUartLineStatus) & (kLsrThrEmpty | kLsrTransmitterEmpty), 0);
  Step(CharTime());
  EXPECT_EQ(peer->received(), "x");
  EXPECT_TRUE(Irq4Line());  // 'y' went into the shift register
  EXPECT_EQ(In(kUartLineStatus) & (kLsrThrEmpty | kLsrTransmitterEmpty), kLsrThrEmpty);
  Step(CharTime());
  EXPECT_EQ(peer->received(), "xy");
  EXPECT_EQ(In(kUartLineStatus) & (kLsrThrEmpty | kLsrTransmitterEmpty),
            kLsrThrEmpty | kLsrTransmitterEmpty);
}

TEST_F(UartRegisters, Out2GatesTheInterruptAtThePic) {
  Out(kUartInterruptEnable, kIerThrEmpty);
  EXPECT_EQ(In(kUartInterruptId), kIirThrEmpty);  // pending inside the UART...
  Out(kUartInterruptEnable, kIerThrEmpty);
  EXPECT_FALSE(Irq4Line());  // ...but OUT2 is off
  EXPECT_FALSE(Irq4Requested());
  Out(kUartModemControl, kMcrOut2);
  EXPECT_TRUE(Irq4Line());
  EXPECT_TRUE(Irq4Requested());
  Out(kUartModemControl, kMcrOut2 | kMcrLoopback);  // loopback holds OUT2 inactive
  EXPECT_FALSE(Irq4Line());
}

TEST_F(UartRegisters, RewritingIerGivesThePicAFreshEdge) {
  Out(kUartModemControl, kMcrOut2);
  Out(kUartInterruptEnable, kIerThrEmpty);
  TheMachine().pic.master.imr = 0xFF & ~kIrq4Bit;
  DisableInterrupts();
  EXPECT_EQ(TheMachine().pic.Acknowledge(), 0x0C);
  TheMachine().pic.master.isr = 0;
  EXPECT_FALSE(Irq4Requested());
  // A handler that leaves a cause pending re-arms the edge this way.
  uint8_t ier = In(kUartInterruptEnable);
  Out(kUartInterruptEnable, 0);
  EXPECT_FALSE(Irq4Line());
  Out(kUartInterruptEnable, ier);
  EXPECT_TRUE(Irq4Requested());
}

TEST_F(UartRegisters, LineStatusErrorsAreClearedByReading) {
  struct Case {
    uint8_t errors;
    uint8_t lsrBit;
  };
  for (Case c : {Case{kReceiveParityError, kLsrParityError},
                 Case{kReceiveFramingError, kLsrFramingError}, Case{kReceiveBreak, kLsrBreak}}) {
    Build();
    peer->Send("Z", c.errors);
    Step(CharTime());
    uint8_t lsr = In(kUartLineStatus);
    EXPECT_EQ(lsr & (kLsrErrorBits | kLsrDataReady), c.lsrBit | kLsrDataReady) << int(c.errors);
    EXPECT_EQ(In(kUartLineStatus) & kLsrErrorBits, 0);
    EXPECT_EQ(In(kUartData), c.errors == kReceiveBreak ? 0 : 'Z');
  }
}

TEST_F(UartRegisters, OverrunOn16450KeepsTheNewestCharacter) {
  Build(UartType::k16450);
  peer->Send("12");
  Step(2 * CharTime());
  EXPECT_EQ(In(kUartLineStatus) & (kLsrOverrun | kLsrDataReady), kLsrOverrun | kLsrDataReady);
  EXPECT_EQ(In(kUartData), '2');
  EXPECT_EQ(In(kUartLineStatus) & (kLsrOverrun | kLsrDataReady), 0);
}

TEST_F(UartRegisters, OverrunWithFifoKeepsTheSixteenReceivedFirst) {
  Out(kUartInterruptId, kFcrEnable);
  peer->Send("ABCDEFGHIJKLMNOPQR");
  Step(18 * CharTime());
  EXPECT_EQ(In(kUartLineStatus) & kLsrOverrun, kLsrOverrun);
  std::string got;
  while (In(kUartLineStatus) & kLsrDataReady) got.push_back(char(In(kUartData)));
  EXPECT_EQ(got, "ABCDEFGHIJKLMNOP");
}

TEST_F(UartRegisters, LoopbackWiresOutputsToInputs) {
  peer->SetInputs({.cts = false, .dsr = false, .ri = false, .dcd = true});
  In(kUartModemStatus);
  Out(kUartModemControl, kMcrLoopback | kMcrDtr | kMcrOut1);
  // DTR shows as DSR, OUT1 as RI; DCD follows OUT2 (off), not the peer.
  EXPECT_EQ(In(kUartModemStatus), kMsrDsr | kMsrRi | kMsrDeltaDsr | kMsrDeltaDcd);
  EXPECT_EQ(peer->outputs(), ModemOutputs{});  // the connector sees nothing
  Out(kUartData, 0x5A);
  Step(CharTime());
  EXPECT_EQ(In(kUartData), 0x5A);
  EXPECT_EQ(peer->received(), "");
  Out(kUartModemControl, kMcrDtr | kMcrRts);
  EXPECT_EQ(peer->outputs(), (ModemOutputs{.dtr = true, .rts = true}));
  EXPECT_EQ(In(kUartModemStatus) & 0xF0, kMsrDcd);
}

TEST_F(UartRegisters, ModemStatusDeltasAndTrailingEdgeRing) {
  peer->SetInputs({.cts = true, .dsr = true, .dcd = true});
  EXPECT_EQ(In(kUartModemStatus),
            kMsrCts | kMsrDsr | kMsrDcd | kMsrDeltaCts | kMsrDeltaDsr | kMsrDeltaDcd);
  EXPECT_EQ(In(kUartModemStatus), kMsrCts | kMsrDsr | kMsrDcd);
  peer->SetInputs({.cts = true, .dsr = true, .ri = true, .dcd = true});
  EXPECT_EQ(In(kUartModemStatus) & kMsrDeltaBits, 0);  // RI rising is not reported
  peer->SetInputs({.cts = true, .dsr = true, .ri = false, .dcd = true});
  EXPECT_EQ(In(kUartModemStatus) & kMsrDeltaBits, kMsrTrailingRi);
  peer->SetInputs({.cts = true, .dsr = true});
  Out(kUartModemControl, kMcrOut2);
  Out(kUartInterruptEnable, kIerModemStatus);
  EXPECT_TRUE(Irq4Line());
  EXPECT_EQ(In(kUartModemStatus), kMsrCts | kMsrDsr | kMsrDeltaDcd);
  EXPECT_FALSE(Irq4Line());
}

TEST_F(UartRegisters, OutputsReachTheLine) {
  Out(kUartModemControl, kMcrDtr);
  EXPECT_EQ(peer->outputs(), (ModemOutputs{.dtr = true}));
  Out(kUartLineControl, 0x03 | kLcrBreak);
  EXPECT_EQ(peer->outputs(), (ModemOutputs{.dtr = true, .breakOn = true}));
  Out(kUartModemControl, kMcrRts);
  Out(kUartLineControl, 0x03);
  EXPECT_EQ(peer->outputs(), (ModemOutputs{.rts = true}));
}

}  // namespace
}  // namespace pc
