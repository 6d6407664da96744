#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "comm/uart_driver.h"
#include "pc/core/interrupts.h"
#include "pc/core/scheduler.h"
#include "pc/serial/uart_registers.h"
#include "uart_fixture.h"

namespace {

using commtest::RunUntil;

constexpr uint8_t kXon = 0x11, kXoff = 0x13;

class UartTransferTest : public commtest::UartMachineTest {};

TEST_F(UartTransferTest, ReceivesAndTransmitsByInterruptThroughTheRings) {
  ComPort* port = OpenCom1(20, 20);
  ASSERT_NE(port, nullptr);
  // More than the ring holds, so both rings wrap around.
  for (int round = 0; round < 3; ++round) {
    std::string text = "line " + std::to_string(round) + " of text";
    peer->Send(text);
    ASSERT_TRUE(RunUntil([&] { return port->rxCount == text.size(); }));
    uint8_t first = 0;
    PortDriver.PeekChar(*port, first, 1);
    EXPECT_EQ(first, text[0]);
    uint8_t last = 0;
    PortDriver.PeekChar(*port, last, uint16_t(text.size()));
    EXPECT_EQ(last, text.back());
    EXPECT_EQ(ReceiveAll(*port), text);

    for (char c : text) PortDriver.TransmitChar(*port, uint8_t(c));
    EXPECT_EQ(CommStatus, 0);
    ASSERT_TRUE(RunUntil([&] { return peer->received().size() == text.size(); }));
    EXPECT_EQ(peer->TakeReceived(), text);
    EXPECT_EQ(port->txCount, 0);
  }
  ASSERT_TRUE(RunUntil([&] { return TransmitterEmpty(*port); }));
  EXPECT_FALSE(port->txIntOn) << "the transmit interrupt is off once the ring is empty";
  EXPECT_EQ(pc::InPort(port->baseAddress + pc::kUartInterruptEnable), 0x0D);
}

// An unpaced UART moves each byte as soon as the other side has room.
TEST_F(UartTransferTest, UnpacedLineThroughSmallRings) {
  pc::MachineConfig config;
  config.uartPacing = false;
  Boot(pc::UartType::k16550A, config);
  ComPort* port = OpenCom1(16, 16);
  ASSERT_NE(port, nullptr);
  std::string sent, received;
  for (int i = 0; i < 300; ++i) sent.push_back(char('A' + i % 26));
  for (size_t at = 0; at < sent.size(); at += 10) {
    std::string chunk = sent.substr(at, 10);
    peer->Send(chunk);
    for (char c : chunk) PortDriver.TransmitChar(*port, uint8_t(c));
    EXPECT_EQ(CommStatus, 0);
    ASSERT_TRUE(RunUntil([&] { return port->rxCount == chunk.size(); }));
    received += ReceiveAll(*port);
  }
  EXPECT_EQ(received, sent);
  ASSERT_TRUE(RunUntil([&] { return peer->received().size() == sent.size(); }));
  EXPECT_EQ(peer->received(), sent);
}

TEST_F(UartTransferTest, NothingBufferedGivesFFAndReportsOnce) {
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  uint8_t byte = 0;
  PortDriver.ReceiveChar(*port, byte);
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(CommStatus, kCommNothingReceived);
  peer->Send("Q");
  ASSERT_TRUE(RunUntil([&] { return port->rxCount == 1; }));
  PortDriver.PeekChar(*port, byte, 2);
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(CommStatus, kCommNothingReceived);
  PortDriver.PeekChar(*port, byte, 1);
  EXPECT_EQ(byte, 'Q');
  EXPECT_EQ(CommStatus, 0);
}

TEST_F(UartTransferTest, AByteLostToAFullRingIsReportedOnce) {
  ComPort* port = OpenCom1(10, 10);
  ASSERT_NE(port, nullptr);
  peer->Send("0123456789X");
  ASSERT_TRUE(RunUntil([&] { return port->overflowCount == 1; }));
  EXPECT_EQ(port->rxCount, 10);
  uint8_t byte;
  PortDriver.ReceiveChar(*port, byte);
  EXPECT_EQ(byte, '0');
  EXPECT_EQ(CommStatus, Reported(kCommDataLost));
  PortDriver.ReceiveChar(*port, byte);
  EXPECT_EQ(byte, '1');
  EXPECT_EQ(CommStatus, 0);
}

TEST_F(UartTransferTest, AFullTransmitRingLosesTheByte) {
  peer->SetRefusing(true);
  ComPort* port = OpenCom1(10, 10);
  ASSERT_NE(port, nullptr);
  int queued = 0;
  while (PortDriver.TransmitReady(*port) && queued < 100) {
    PortDriver.TransmitChar(*port, uint8_t('a' + queued++));
  }
  PortDriver.TransmitChar(*port, '!');
  EXPECT_EQ(CommStatus, Reported(kCommDataLost));
  peer->SetRefusing(false);
  ASSERT_TRUE(RunUntil([&] { return port->txCount == 0 && TransmitterEmpty(*port); }));
  std::string sent = peer->received();
  EXPECT_EQ(sent.find('!'), std::string::npos);
  EXPECT_EQ(sent.size(), size_t(queued));
}

TEST_F(UartTransferTest, LineErrorsAreReportedWithTheByteStillDelivered) {
  struct Case {
    uint8_t errors;
    uint16_t status;
  };
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  for (Case c : {Case{pc::kReceiveParityError, Reported(kCommParityError)},
                 Case{pc::kReceiveFramingError, Reported(kCommFramingError)}}) {
    peer->Send("E", c.errors);
    peer->Send("k");
    ASSERT_TRUE(RunUntil([&] { return port->rxCount == 2; }));
    uint8_t byte;
    PortDriver.ReceiveChar(*port, byte);
    EXPECT_EQ(byte, 'E');
    EXPECT_EQ(CommStatus, c.status);
    PortDriver.ReceiveChar(*port, byte);
    EXPECT_EQ(byte, 'k');
    EXPECT_EQ(CommStatus, 0) << "reported once";
  }
}

TEST_F(UartTransferTest, AnOverrunIsReportedWhenTheUartWasNotServed) {
  Boot(pc::UartType::k16450);
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  {
    pc::InterruptGuard guard;
    peer->Send("12");
    RunUntil([&] { return peer->pendingToSend() == 0; });
    RunUntil([] { return false; }, 5'000'000);
  }
  ASSERT_TRUE(RunUntil([&] { return port->rxCount >= 1; }));
  uint8_t byte;
  PortDriver.ReceiveChar(*port, byte);
  EXPECT_EQ(CommStatus, Reported(kCommOverrun));
}

// Receive ring of 5000 with hardware flow on RTS at 4000 and 500.
TEST_F(UartTransferTest, RtsDropsAtTheStopMarkAndRisesBelowTheResumeMark) {
  ComPort* port = OpenCom1(5000, 100);
  ASSERT_NE(port, nullptr);
  EnableHardwareFlow(*port, 4000, 500, 0x02);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(PortDriver.HardwareFlowState(*port), 1);
  peer->Send(std::string(4000, 'r'));
  ASSERT_TRUE(RunUntil([&] { return port->rxCount == 4000; }, 10 * pc::kNsPerSecond));
  EXPECT_TRUE(peer->outputs().rts);
  peer->Send("s");
  ASSERT_TRUE(RunUntil([&] { return port->rxCount == 4001; }));
  EXPECT_FALSE(peer->outputs().rts);
  EXPECT_TRUE(peer->outputs().dtr) << "only RTS is used";
  EXPECT_TRUE(port->rxBlocked);
  EXPECT_EQ(PortDriver.HardwareFlowState(*port), 3);

  uint8_t byte;
  while (port->rxCount > 500) PortDriver.ReceiveChar(*port, byte);
  EXPECT_FALSE(peer->outputs().rts) << "500 left is not below the mark";
  PortDriver.ReceiveChar(*port, byte);
  EXPECT_TRUE(peer->outputs().rts);
  EXPECT_FALSE(port->rxBlocked);
}

TEST_F(UartTransferTest, CtsGatesSending) {
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  peer->SetInputs({.cts = false, .dsr = true, .dcd = true});
  RunUntil([] { return false; }, 1'000'000);
  EnableHardwareFlow(*port, 100, 50, 0x0A);
  PortDriver.TransmitChar(*port, 'w');
  RunUntil([] { return false; }, 10'000'000);
  EXPECT_EQ(peer->received(), "");
  EXPECT_EQ(PortDriver.HardwareFlowState(*port), 2);
  peer->SetInputs({.cts = true, .dsr = true, .dcd = true});
  ASSERT_TRUE(RunUntil([&] { return peer->received() == "w"; }));
  EXPECT_EQ(PortDriver.HardwareFlowState(*port), 1);
}

TEST_F(UartTransferTest, FlowSettingsAreChecked) {
  ComPort* port = OpenCom1(1000, 100);
  ASSERT_NE(port, nullptr);
  struct Case {
    uint16_t stop, resume, options, status;
  };
  for (Case c : {Case{1000, 10, 0x02, 0}, Case{1001, 10, 0x02, Reported(kCommOutOfRange)},
                 Case{500, 501, 0x01, Reported(kCommOutOfRange)},
                 Case{500, 9, 0x01, Reported(kCommOutOfRange)}, Case{1, 1, 0x08, 0},
                 Case{500, 100, 0x00, Reported(kCommBadArgument)}}) {
    PortDriver.SetHardwareFlow(*port, true, c.stop, c.resume, c.options);
    EXPECT_EQ(CommStatus, c.status) << c.stop << "/" << c.resume << " options " << c.options;
  }
  PortDriver.SetHardwareFlow(*port, true, 100, 50, 0x01 | 0x02 | 0x04 | 0x08 | 0x20 | 0x80);
  EXPECT_EQ(port->mcrFlowMask, pc::kMcrDtr | pc::kMcrRts);
  EXPECT_EQ(port->mcrGoLevels, pc::kMcrDtr);
  EXPECT_EQ(port->msrGate, pc::kMsrCts | pc::kMsrDsr);
  EXPECT_EQ(port->msrRequired, pc::kMsrDsr);
  PortDriver.SetHardwareFlow(*port, false, 0, 0, 0);
  EXPECT_EQ(PortDriver.HardwareFlowState(*port), 0);
  PortDriver.SetSoftwareFlow(*port, true, 5, 2, 0x01);
  EXPECT_EQ(CommStatus, Reported(kCommOutOfRange));
  PortDriver.SetSoftwareFlow(*port, true, 5, 2, 0x02);  // marks unused when only obeying
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(PortDriver.SoftwareFlowState(*port), 1);
}

TEST_F(UartTransferTest, XoffFromTheRemoteHoldsSendingUntilXon) {
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  PortDriver.SetSoftwareFlow(*port, true, 0, 0, 0x02);
  peer->Send(std::string(1, char(kXoff)));
  ASSERT_TRUE(RunUntil([&] { return port->heldByXoff; }));
  EXPECT_EQ(port->rxCount, 0) << "XOFF is not stored";
  EXPECT_EQ(PortDriver.SoftwareFlowState(*port), 2);
  for (char c : std::string("held")) PortDriver.TransmitChar(*port, uint8_t(c));
  RunUntil([] { return false; }, 20'000'000);
  EXPECT_EQ(peer->received(), "");
  peer->Send(std::string(1, char(kXon)));
  ASSERT_TRUE(RunUntil([&] { return peer->received() == "held"; }));
  EXPECT_EQ(port->rxCount, 0) << "XON is not stored";
}

TEST_F(UartTransferTest, XoffStopsSendingAtTheNextByte) {
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  PortDriver.SetSoftwareFlow(*port, true, 0, 0, 0x02);
  // XOFF arrives while the first bytes are on their way.
  peer->onByte = [&](uint8_t) {
    if (peer->received().size() == 1) peer->Send(std::string(1, char(kXoff)));
  };
  for (char c : std::string("abcdefghij")) PortDriver.TransmitChar(*port, uint8_t(c));
  RunUntil([] { return false; }, 20'000'000);
  EXPECT_LT(peer->received().size(), 5u);
  EXPECT_GT(port->txCount, 0);
  peer->onByte = nullptr;
  PortDriver.SetFlowChars(*port, kXon, kXoff, true);
  ASSERT_TRUE(RunUntil([&] { return peer->received() == "abcdefghij"; }))
      << peer->received() << " held " << port->heldByXoff << " count " << port->txCount << " idle "
      << port->txIdle << " txHeld " << int(port->txHeld);
}

TEST_F(UartTransferTest, SendsXoffAtTheStopMarkAndXonBelowTheResumeMark) {
  ComPort* port = OpenCom1(100, 100);
  ASSERT_NE(port, nullptr);
  PortDriver.SetSoftwareFlow(*port, true, 20, 10, 0x01);
  peer->Send(std::string(20, 'x'));
  ASSERT_TRUE(RunUntil([&] { return port->rxCount == 20; }));
  EXPECT_EQ(peer->received(), "");
  peer->Send("y");
  ASSERT_TRUE(RunUntil([&] { return peer->received().size() == 1; }));
  EXPECT_EQ(peer->received(), std::string(1, char(kXoff)));
  EXPECT_EQ(PortDriver.SoftwareFlowState(*port), 3);
  uint8_t byte;
  while (port->rxCount > 10) PortDriver.ReceiveChar(*port, byte);
  EXPECT_EQ(peer->received().size(), 1u);
  PortDriver.ReceiveChar(*port, byte);
  ASSERT_TRUE(RunUntil([&] { return peer->received().size() == 2; }));
  EXPECT_EQ(peer->received()[1], char(kXon));
}

// The interrupt handler sends XOFF while the transmitter is still busy with
// the ring's bytes: it waits for the holding register, and the clock goes on.
TEST_F(UartTransferTest, XoffFromTheHandlerWaitsForTheBusyTransmitter) {
  ComPort* port = OpenCom1(100, 100);
  ASSERT_NE(port, nullptr);
  PortDriver.SetSoftwareFlow(*port, true, 20, 10, 0x01);
  std::string text(60, 't');
  for (char c : text) PortDriver.TransmitChar(*port, uint8_t(c));
  // Half a character time out of step with the transmitter.
  pc::ScheduleAfter(130'000, [this] { peer->Send(std::string(30, 'x')); });
  ASSERT_TRUE(RunUntil([&] { return port->xoffSent && port->txCount == 0; }));
  ASSERT_TRUE(RunUntil([&] { return peer->received().size() == 61; }));
  EXPECT_EQ(std::count(peer->received().begin(), peer->received().end(), char(kXoff)), 1);
}

TEST_F(UartTransferTest, FlushBothSidesDropsTheXonQueuedByTheReceivePart) {
  ComPort* port = OpenCom1(100, 100);
  ASSERT_NE(port, nullptr);
  PortDriver.SetSoftwareFlow(*port, true, 20, 10, 0x01);
  peer->Send(std::string(21, 'x'));
  ASSERT_TRUE(RunUntil([&] { return port->xoffSent && peer->received().size() == 1; }));
  peer->SetRefusing(true);
  PortDriver.TransmitChar(*port, 'a');  // holds the transmitter busy
  PortDriver.TransmitChar(*port, 'b');
  PortDriver.FlushBuffers(*port, true, true);
  EXPECT_EQ(port->rxCount, 0);
  EXPECT_EQ(port->txCount, 0);
  EXPECT_FALSE(port->xoffSent);
  peer->SetRefusing(false);
  RunUntil([] { return false; }, 20'000'000);
  EXPECT_EQ(peer->received().find(char(kXon)), std::string::npos);
}

TEST_F(UartTransferTest, FlushReceiveReleasesBlockedLines) {
  ComPort* port = OpenCom1(100, 100);
  ASSERT_NE(port, nullptr);
  EnableHardwareFlow(*port, 20, 10, 0x01);
  peer->Send(std::string(21, 'x'));
  ASSERT_TRUE(RunUntil([&] { return port->rxBlocked; }));
  EXPECT_FALSE(peer->outputs().dtr);
  FlushReceive(*port);
  EXPECT_TRUE(peer->outputs().dtr);
  EXPECT_TRUE(peer->outputs().rts);
  EXPECT_EQ(ReceiveCount(*port), 0);
}

TEST_F(UartTransferTest, EqualFlowCharactersChangeNeither) {
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  PortDriver.SetFlowChars(*port, 'Q', 'Q', false);
  EXPECT_EQ(port->xonChar, kXon);
  EXPECT_EQ(port->xoffChar, kXoff);
  PortDriver.SetFlowChars(*port, 'Q', 'S', false);
  EXPECT_EQ(port->xonChar, 'Q');
  EXPECT_EQ(port->xoffChar, 'S');
}

TEST_F(UartTransferTest, ModemStatusCopyKeepsTheChangeBitsAndCarrier) {
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  peer->SetInputs({.cts = true, .dsr = true, .dcd = true});
  ASSERT_TRUE(RunUntil([&] { return (port->modemStatus & pc::kMsrDcd) != 0; }));
  EXPECT_TRUE(CarrierDetect(*port));
  EXPECT_TRUE(port->modemStatus & pc::kMsrDeltaDcd);
  EXPECT_EQ(TakeModemStatus(*port, 0xF0) & pc::kMsrDeltaDcd, pc::kMsrDeltaDcd);
  EXPECT_EQ(port->modemStatus & 0x0F, 0);
  peer->SetInputs({.cts = true, .dsr = true, .dcd = false});
  ASSERT_TRUE(RunUntil([&] { return !CarrierDetect(*port); }));
}

// A peer that notes every change of the break condition.
class BreakWatcher : public pc::ScriptedPeer {
 public:
  void OutputsChanged(pc::ModemOutputs outputs) override {
    if (outputs.breakOn != breakOn) changes.push_back(outputs.breakOn);
    breakOn = outputs.breakOn;
    pc::ScriptedPeer::OutputsChanged(outputs);
  }
  bool breakOn = false;
  std::vector<bool> changes;
};

TEST_F(UartTransferTest, SendBreakHoldsTheLineSpacingForACharacter) {
  auto* watcher =
      static_cast<BreakWatcher*>(pc::BindSerialLine(0, std::make_unique<BreakWatcher>()));
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  uint8_t lineControl = pc::InPort(port->baseAddress + pc::kUartLineControl);
  PortDriver.SendBreak(*port);
  EXPECT_EQ(CommStatus, 0);
  EXPECT_EQ(watcher->changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(pc::InPort(port->baseAddress + pc::kUartLineControl), lineControl);
}

TEST_F(UartTransferTest, DeactivatedPortKeepsItsRingsAndTakesNoInterrupts) {
  ComPort* port = OpenCom1();
  ASSERT_NE(port, nullptr);
  peer->Send("ab");
  ASSERT_TRUE(RunUntil([&] { return port->rxCount == 2; }));
  PortDriver.DeactivatePort(*port, true);
  EXPECT_EQ(pc::GetVector(0x0C), port->savedState.vector);
  peer->Send("c");
  RunUntil([] { return false; }, 10'000'000);
  EXPECT_EQ(port->rxCount, 2);
  PortDriver.ActivatePort(*port, true);
  peer->Send("d");
  ASSERT_TRUE(RunUntil([&] { return port->rxCount == 3; }));
  EXPECT_EQ(ReceiveAll(*port), "abd");
}

}  // namespace
