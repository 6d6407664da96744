// The link's end: the exit handler's drain, flush and close, the UART given
// back as the BBS left it, the hang-up by DTR, and the shell's suspend and
// resume.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/port.h"
#include "doorkit/link/exit_handler.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "pc/core/interrupts.h"
#include "pc/serial/modem.h"
#include "pc/serial/serial.h"
#include "pc/serial/uart_registers.h"
#include "tests/remote/link_fixture.h"
#include "tests/support/serial/scripted_network.h"

namespace remotetest {
namespace {

constexpr uint16_t kCom1 = 0x3F8;
constexpr uint8_t kCom1Vector = 0x0C;
constexpr uint16_t kDivisor2400 = 48;

class LinkClose : public LinkMachineTest {
 protected:
  // The exit handler as the program's end runs it, without BBS files.
  void RunKitExitHandler() {
    DoorSession.dropFileLoaded = false;
    DoorSession.configLoaded = false;
    DoorSession.savedExitHandler = nullptr;
    KitExitHandler();
  }
  void Queue(ComPort& port, const std::string& text) {
    for (char c : text) PortDriver.TransmitChar(port, uint8_t(c));
  }
};

TEST_F(LinkClose, UartIsGivenBackAsTheBbsLeftIt) {
  struct Case {
    const char* name;
    pc::UartType type;
    pc::UartPreset preset;
    bool fifoOn;
  };
  const Case cases[] = {
      {"16550A, FIFO off", pc::UartType::k16550A, {kDivisor2400, 0x1B, 0x03}, false},
      {"16550A, FIFO on", pc::UartType::k16550A, {3, 0x03, 0x0B}, true},
      {"16450, lines down", pc::UartType::k16450, {12, 0x07, 0x00}, false},
      {"8250B, RTS only", pc::UartType::k8250B, {96, 0x02, 0x02}, false},
  };
  for (const Case& c : cases) {
    Boot({.uartType = c.type});
    pc::PresetComPort(0, c.preset);
    if (c.fifoOn) pc::OutPort(kCom1 + pc::kUartInterruptId, pc::kFcrEnable);
    UartRegisters before = ReadUartRegisters(kCom1);
    pc::FarPtr vectorBefore = pc::GetVector(kCom1Vector);

    OpenRemoteLink();
    ASSERT_NE(DoorSession.port, nullptr) << c.name;
    Queue(*DoorSession.port, "bye");
    peer->Send("typed ahead");
    ASSERT_TRUE(RunUntil([&] { return peer->received() == "bye"; })) << c.name;
    RunKitExitHandler();

    EXPECT_EQ(DoorSession.port, nullptr) << c.name;
    EXPECT_EQ(DoorSession.modem, nullptr) << c.name;
    EXPECT_FALSE(DoorSession.carrierCheck) << c.name;
    UartRegisters after = ReadUartRegisters(kCom1);
    EXPECT_EQ(after, before) << c.name << "\nbefore " << Describe(before) << "\nafter  "
                             << Describe(after);
    EXPECT_EQ(pc::GetVector(kCom1Vector), vectorBefore) << c.name;
    EXPECT_EQ(peer->outputs().dtr, (c.preset.modemControl & pc::kMcrDtr) != 0) << c.name;
  }
}

// What is still queued at the end reaches the caller while carrier holds,
// with either driver; without carrier the end does not wait for it.
TEST_F(LinkClose, ExitDrainsTheTransmitRingOnlyWithCarrier) {
  struct Case {
    bool fossil, carrier;
  };
  for (Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
    bool carrier = c.carrier;
    Boot({.fossil = c.fossil});
    pc::PresetComPort(0, {kDivisor2400, 0x03, 0x03});
    SetLinkFields(1, c.fossil ? kFossilDriverByte : 0);
    OpenRemoteLink();
    ASSERT_NE(DoorSession.port, nullptr);
    // 100 characters take about 0.42 s at 2400 bps, within the 10 ticks.
    const std::string tail(100, 'x');
    Queue(*DoorSession.port, tail);
    if (!carrier) {
      SetCarrier(false);
      ASSERT_TRUE(RunUntil([] { return !CarrierDetect(*DoorSession.port); }));
    }
    int64_t start = pc::MachineNowNs();
    RunKitExitHandler();
    int64_t spentNs = pc::MachineNowNs() - start;
    RunUntil([] { return false; }, pc::kNsPerSecond);
    if (carrier) {
      EXPECT_EQ(peer->received(), tail) << c.fossil;
      EXPECT_LT(spentNs, 10 * 55'000'000LL) << c.fossil;
    } else {
      // The UART's ring goes with the port; a FOSSIL still sends what it
      // holds after the door let go of it.
      if (!c.fossil) {
        EXPECT_LT(peer->received().size(), tail.size());
      }
      EXPECT_LT(spentNs, 55'000'000LL) << c.fossil;
    }
  }
}

TEST_F(LinkClose, EndSessionHangsUpByDtrThenEndsWithZero) {
  Boot({});
  auto owned = std::make_unique<pc::ScriptedNetwork>(true);
  pc::ScriptedNetwork* network = owned.get();
  pc::Modem* modem = pc::BindNetworkLine(0, std::move(owned));
  ASSERT_NE(modem, nullptr);
  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  ASSERT_TRUE(CarrierDetect(*DoorSession.port));

  EXPECT_EQ(ExitLevelOf([] { EndSession(); }), 0);
  EXPECT_EQ(network->hangUps(), 1);
  EXPECT_FALSE(modem->connected());
  EXPECT_TRUE(modem->inputs().dcd == false);
  // DTR is up again for the BBS's next call.
  EXPECT_TRUE(pc::InPort(kCom1 + pc::kUartModemControl) & pc::kMcrDtr);
  RunKitExitHandler();
  EXPECT_EQ(network->hangUps(), 1) << "the close itself does not hang up";
}

// What the door said last (the time limit, the inactivity) reaches the
// caller before DTR drops the call, also on a slow line.
TEST_F(LinkClose, EndSessionSendsTheLastWordsBeforeTheHangUp) {
  Boot({});
  pc::PresetComPort(0, {kDivisor2400, 0x03, 0x03});
  auto owned = std::make_unique<pc::ScriptedNetwork>(true);
  pc::ScriptedNetwork* network = owned.get();
  pc::BindNetworkLine(0, std::move(owned));
  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  const std::string words = "Your time limit has expired, please call back tomorrow.";
  Queue(*DoorSession.port, words);
  EXPECT_EQ(ExitLevelOf([] { EndSession(); }), 0);
  EXPECT_EQ(network->hangUps(), 1);
  EXPECT_EQ(network->sent(), words);
}

TEST_F(LinkClose, EndSessionInLocalModeOnlyEnds) {
  DoorSession.localMode = true;
  EXPECT_EQ(ExitLevelOf([] { EndSession(); }), 0);
}

TEST_F(LinkClose, CloseLeavesTheCallUp) {
  auto owned = std::make_unique<pc::ScriptedNetwork>(true);
  pc::ScriptedNetwork* network = owned.get();
  pc::Modem* modem = pc::BindNetworkLine(0, std::move(owned));
  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  RunKitExitHandler();
  RunUntil([] { return false; }, pc::kNsPerSecond);
  EXPECT_EQ(network->hangUps(), 0);
  EXPECT_TRUE(modem->connected());
}

TEST_F(LinkClose, ShellSuspendTakesTheInterruptOutAndResumePutsItBack) {
  pc::FarPtr biosVector = pc::GetVector(kCom1Vector);
  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  ComPort& port = *DoorSession.port;
  pc::FarPtr doorVector = pc::GetVector(kCom1Vector);
  peer->Send("before");
  ASSERT_TRUE(RunUntil([&] { return ReceiveCount(port) == 6; }));
  UartRegisters open = ReadUartRegisters(kCom1);

  SuspendRemoteLink();
  UartRegisters suspended = ReadUartRegisters(kCom1);
  EXPECT_EQ(suspended.interruptEnable, 0);
  EXPECT_EQ(suspended.modemControl & pc::kMcrOut2, 0);
  EXPECT_EQ(suspended.modemControl & (pc::kMcrDtr | pc::kMcrRts), pc::kMcrDtr | pc::kMcrRts);
  EXPECT_EQ(suspended.divisorLow, open.divisorLow);
  EXPECT_EQ(suspended.lineControl, open.lineControl);
  EXPECT_EQ(pc::GetVector(kCom1Vector), biosVector);
  EXPECT_EQ(ReceiveCount(port), 6);

  ResumeRemoteLink();
  EXPECT_EQ(ReadUartRegisters(kCom1), open);
  EXPECT_EQ(pc::GetVector(kCom1Vector), doorVector);
  EXPECT_EQ(ReceiveCount(port), 6) << "the ring keeps what it held";
  peer->Send("after");
  ASSERT_TRUE(RunUntil([&] { return ReceiveCount(port) == 11; }));
}

// The sysop's "SysOp has left the building..." is still in the ring when
// the shell takes the port's interrupt out; it reaches the caller before,
// not thrown away by the purge after the shell.
TEST_F(LinkClose, ShellSuspendSendsWhatIsQueuedFirst) {
  OpenRemoteLink();
  ASSERT_NE(DoorSession.port, nullptr);
  const std::string message = "SysOp has left the building...";
  Queue(*DoorSession.port, message);
  SuspendRemoteLink();
  PurgeAll();
  ResumeRemoteLink();
  RunUntil([] { return false; }, pc::kNsPerSecond);
  EXPECT_EQ(peer->received(), message);
}

}  // namespace
}  // namespace remotetest
