// Character timing, FIFOs and back-pressure on the machine clock.
#include "uart_fixture.h"

namespace pc {
namespace {

using UartTiming = UartFixture;

TEST_F(UartTiming, CharacterTimeFollowsDivisorAndFormat) {
  struct Case {
    uint16_t divisor;
    uint8_t lineControl;
    int64_t ns;
  };
  const Case cases[] = {
      {12, 0x03, 1'041'666},  // 9600 8N1: 10 bits
      {12, 0x1B, 1'145'833},  // 9600 8E1: 11 bits
      {12, 0x07, 1'145'833},  // 9600 8N2: 11 bits
      {12, 0x04, 781'250},    // 9600 5N1.5: 7.5 bits
      {1, 0x03, 86'805},      // 115200 8N1
  };
  for (const Case& c : cases) {
    Build();
    SetDivisor(c.divisor, c.lineControl);
    Out(kUartData, 'k');
    Step(c.ns - 1);
    EXPECT_EQ(peer->received(), "") << c.divisor << "/" << int(c.lineControl);
    Step(1);
    EXPECT_EQ(peer->received(), "k") << c.divisor << "/" << int(c.lineControl);
  }
}

TEST_F(UartTiming, ReceivedBytesArriveOnePerCharacterTime) {
  SetDivisor(12);
  const int64_t charNs = UartCharTimeNs(12, 0x03);
  peer->Send("abc");
  Step(charNs - 1);
  EXPECT_EQ(In(kUartLineStatus) & kLsrDataReady, 0);
  Step(1);
  EXPECT_EQ(In(kUartData), 'a');
  Step(charNs);
  EXPECT_EQ(In(kUartData), 'b');
  Step(charNs);
  EXPECT_EQ(In(kUartData), 'c');
  EXPECT_EQ(peer->pendingToSend(), 0u);
}

TEST_F(UartTiming, FifoTriggerLevels) {
  const uint8_t triggers[] = {0x01, 0x41, 0x81, 0xC1};
  const int levels[] = {1, 4, 8, 14};
  for (int i = 0; i < 4; ++i) {
    Build();
    Out(kUartModemControl, kMcrOut2);
    Out(kUartInterruptId, triggers[i]);
    Out(kUartInterruptEnable, kIerReceivedData);
    peer->Send(std::string(size_t(levels[i]), 'q'));
    Step(int64_t(levels[i] - 1) * CharTime());
    EXPECT_EQ(In(kUartInterruptId), kIirFifoWorking | kIirNonePending) << levels[i];
    Step(CharTime());
    EXPECT_EQ(In(kUartInterruptId), kIirFifoWorking | kIirReceivedData) << levels[i];
    EXPECT_TRUE(Irq4Line());
  }
}

TEST_F(UartTiming, CharacterTimeoutAfterFourIdleCharacterTimes) {
  Out(kUartInterruptId, 0xC1);  // trigger 14
  Out(kUartInterruptEnable, kIerReceivedData);
  peer->Send("hi!");
  Step(3 * CharTime());
  Step(4 * CharTime() - 1);
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirNonePending);
  Step(1);
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirCharTimeout);
  EXPECT_EQ(In(kUartData), 'h');  // reading clears it and restarts the timer
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirNonePending);
  Step(4 * CharTime());
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirCharTimeout);
  In(kUartData);
  In(kUartData);
  Step(10 * CharTime());  // empty: no time-out
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirNonePending);
}

// An unpaced line hands over what it has at once: the time-out needs no
// idle character times, only the end of that delivery.
TEST_F(UartTiming, UnpacedCharacterTimeoutFallsDueWhenTheLineHasDelivered) {
  Build(UartType::k16550A, /*paced=*/false);
  Out(kUartInterruptId, 0xC1);  // trigger 14
  Out(kUartInterruptEnable, kIerReceivedData);
  peer->Send("hi!");
  EXPECT_EQ(peer->pendingToSend(), 0u);
  Step(0);  // no time passes
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirCharTimeout);
  EXPECT_EQ(In(kUartData), 'h');  // reading clears it; with bytes left it is due again
  Step(0);
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirCharTimeout);
  In(kUartData);
  In(kUartData);
  Step(10 * CharTime());  // empty: no time-out
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirNonePending);
  // More than the trigger level: the received-data interrupt first.
  peer->Send(std::string(20, 'm'));
  Step(0);
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirReceivedData);
  for (int i = 0; i < 16; ++i) In(kUartData);  // the line refills the FIFO with the rest
  EXPECT_EQ(peer->pendingToSend(), 0u);
  Step(0);
  EXPECT_EQ(In(kUartInterruptId) & 0x0F, kIirCharTimeout);
}

TEST_F(UartTiming, TransmitFifoTakesSixteenAndDrainsPaced) {
  Out(kUartInterruptId, kFcrEnable | kFcrClearTransmit);
  for (char c : std::string("0123456789abcdefg")) Out(kUartData, uint8_t(c));
  // One in the shift register, sixteen in the FIFO.
  EXPECT_EQ(In(kUartLineStatus) & kLsrThrEmpty, 0);
  for (int i = 0; i < 17; ++i) Step(CharTime());
  EXPECT_EQ(peer->received(), "0123456789abcdefg");
  const auto& at = peer->receivedAtNs();
  EXPECT_EQ(at[16] - at[0], 16 * CharTime());
}

TEST_F(UartTiming, LineBackPressureHoldsTheShiftRegister) {
  peer->SetRefusing(true);
  Out(kUartData, '1');
  Out(kUartData, '2');
  Step(5 * CharTime());
  EXPECT_EQ(peer->received(), "");
  EXPECT_EQ(In(kUartLineStatus) & (kLsrThrEmpty | kLsrTransmitterEmpty), 0);
  peer->SetRefusing(false);
  EXPECT_EQ(peer->received(), "1");
  Step(CharTime());
  EXPECT_EQ(peer->received(), "12");
}

// A character the line took but still holds (a host line's output not yet
// written) is still on its way: the transmitter shows empty only after the
// line let it go.
TEST_F(UartTiming, TransmitterIsNotEmptyWhileTheLineHoldsWhatItTook) {
  Out(kUartData, 'k');
  Step(CharTime());
  EXPECT_EQ(peer->received(), "k");
  peer->SetHeld(1);
  EXPECT_EQ(In(kUartLineStatus) & (kLsrThrEmpty | kLsrTransmitterEmpty), kLsrThrEmpty);
  peer->SetHeld(0);
  EXPECT_EQ(In(kUartLineStatus) & (kLsrThrEmpty | kLsrTransmitterEmpty),
            kLsrThrEmpty | kLsrTransmitterEmpty);
}

TEST_F(UartTiming, UnpacedLineMovesBytesAtOnceWithoutOverrun) {
  Build(UartType::k16450, /*paced=*/false);
  Out(kUartData, 'a');
  Out(kUartData, 'b');
  EXPECT_EQ(peer->received(), "ab");
  EXPECT_EQ(In(kUartLineStatus) & kLsrTransmitterEmpty, kLsrTransmitterEmpty);
  peer->Send("xyz");
  EXPECT_EQ(peer->pendingToSend(), 2u);  // the holding register has room for one
  std::string got;
  while (In(kUartLineStatus) & kLsrDataReady) got.push_back(char(In(kUartData)));
  EXPECT_EQ(got, "xyz");
  EXPECT_EQ(In(kUartLineStatus) & kLsrOverrun, 0);
}

TEST_F(UartTiming, UnpacedFifoTakesSixteenAndRefillsWhenCleared) {
  Build(UartType::k16550A, /*paced=*/false);
  peer->Send(std::string(40, 'f'));
  EXPECT_EQ(peer->pendingToSend(), 39u);  // one holding register
  Out(kUartInterruptId, kFcrEnable);      // the switch empties it; sixteen fit now
  EXPECT_EQ(peer->pendingToSend(), 23u);
  Out(kUartInterruptId, kFcrEnable | kFcrClearReceive);
  EXPECT_EQ(peer->pendingToSend(), 7u);
}

TEST_F(UartTiming, EachTypeShowsItsDifferences) {
  struct Case {
    UartType type;
    bool scratchKeeps;
    uint8_t fifoBits;  // IIR bits 7-6 after writing C1h to the FCR
  };
  const Case cases[] = {
      {UartType::k8250B, false, 0x00},
      {UartType::k16450, true, 0x00},
      {UartType::k16550, true, kIirFifoUnusable},
      {UartType::k16550A, true, kIirFifoWorking},
  };
  for (const Case& c : cases) {
    Build(c.type);
    Out(kUartScratch, 0xF0);
    EXPECT_EQ(In(kUartScratch) == 0xF0, c.scratchKeeps) << int(c.type);
    Out(kUartInterruptId, 0xC1);
    EXPECT_EQ(In(kUartInterruptId) & 0xC0, c.fifoBits) << int(c.type);
    Out(kUartInterruptId, 0x00);
    EXPECT_EQ(In(kUartInterruptId) & 0xC0, 0) << int(c.type);
  }
}

TEST_F(UartTiming, FifoShowsAnErrorWhenItsCharacterReachesTheTop) {
  Out(kUartInterruptId, kFcrEnable);
  peer->Send("ok");
  peer->Send("X", kReceiveParityError);
  Step(3 * CharTime());
  // Bit 7: an error somewhere in the FIFO; the error bit itself waits.
  EXPECT_EQ(In(kUartLineStatus) & (kLsrFifoError | kLsrParityError), kLsrFifoError);
  EXPECT_EQ(In(kUartData), 'o');
  EXPECT_EQ(In(kUartLineStatus) & kLsrParityError, 0);
  EXPECT_EQ(In(kUartData), 'k');  // now 'X' is on top
  EXPECT_EQ(In(kUartLineStatus) & (kLsrFifoError | kLsrParityError),
            kLsrFifoError | kLsrParityError);
  EXPECT_EQ(In(kUartData), 'X');
  EXPECT_EQ(In(kUartLineStatus) & (kLsrFifoError | kLsrParityError), 0);
}

TEST_F(UartTiming, UnusableFifoOf16550HoldsOneCharacter) {
  Build(UartType::k16550);
  Out(kUartInterruptId, 0xC1);
  peer->Send("12");
  Step(2 * CharTime());
  EXPECT_EQ(In(kUartLineStatus) & kLsrOverrun, kLsrOverrun);
  EXPECT_EQ(In(kUartData), '2');
}

}  // namespace
}  // namespace pc
