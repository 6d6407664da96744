// The resident FOSSIL through interrupt 14h, with a scripted peer on COM1.
#include "pc/serial/fossil.h"

#include <functional>
#include <vector>

#include "pc/core/idle.h"
#include "pc/core/interrupts.h"
#include "pc/serial/modem.h"
#include "tests/support/serial/scripted_network.h"
#include "uart_fixture.h"

namespace pc {
namespace {

class FossilTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(true); }
  void Start(bool fossil, ClockMode clock = ClockMode::kManual, bool paced = true) {
    MachineConfig config;
    config.clock.mode = clock;
    config.fossil = fossil;
    config.uartPacing = paced;
    ResetMachine(config);
    InstallSerial();
    peer = static_cast<ScriptedPeer*>(BindSerialLine(0, std::make_unique<ScriptedPeer>()));
  }
  Regs Call(uint8_t function, uint8_t al = 0, uint16_t port = 0) {
    Regs r;
    r.ax = uint16_t(function << 8 | al);
    r.dx = port;
    CallInterrupt(kFossilInterrupt, r);
    return r;
  }
  void Step(int64_t ns) {
    AdvanceClockNs(ns);
    RunDueEvents();
  }
  ScriptedPeer* peer = nullptr;
};

TEST_F(FossilTest, InitialiseAnswersWithTheSignatureAndRaisesDtr) {
  Call(0x06, 0);  // DTR down
  EXPECT_FALSE(peer->outputs().dtr);
  Regs r = Call(0x04);
  EXPECT_EQ(r.ax, 0x1954);
  EXPECT_EQ(r.bh(), 5);
  EXPECT_EQ(r.bl(), 0x1B);
  EXPECT_TRUE(peer->outputs().dtr);
  FarPtr entry = GetVector(kFossilInterrupt);
  EXPECT_EQ(PeekWord(entry.segment, uint16_t(entry.offset + 6)), 0x1954);
  Call(0x05);
  EXPECT_TRUE(peer->outputs().dtr);  // deinitialising leaves DTR alone
}

TEST_F(FossilTest, NoFossilNoAnswer) {
  Start(false);
  EXPECT_EQ(Call(0x04).ax, 0x0400);
  // A FOSSIL port for a COM port the machine lacks is not answered either.
  Start(true);
  EXPECT_EQ(Call(0x04, 0, 5).ax, 0x0400);
}

TEST_F(FossilTest, SetLinePacesTransmission) {
  Regs r = Call(0x00, 0xA3);  // 2400 bps, 8N1
  EXPECT_EQ(r.ah() & (0x20 | 0x40), 0x60);
  Call(0x01, 'k');
  Step(4'166'665);  // 10 bits at 2400 bps
  EXPECT_EQ(peer->received(), "");
  Step(1);
  EXPECT_EQ(peer->received(), "k");
}

TEST_F(FossilTest, TransmitWithoutWaitStopsWhenTheBufferIsFull) {
  int taken = 0;
  while (Call(0x0B, 'z').ax == 1) ++taken;
  EXPECT_EQ(taken, 1 + kFossilTransmitBytes);  // one on the wire, the buffer full
  EXPECT_EQ(Call(0x03).ah() & 0x20, 0);
  Call(0x09);  // purge output
  EXPECT_EQ(Call(0x03).ah() & 0x20, 0x20);
}

TEST_F(FossilTest, ReceivePeekAndStatus) {
  peer->Send("xy");
  EXPECT_EQ(Call(0x03).ah() & 1, 0);
  Step(2 * CharTimeNs(38400, 20));
  EXPECT_EQ(Call(0x03).ah() & 1, 1);
  EXPECT_EQ(Call(0x0C).ax, 'x');
  EXPECT_EQ(Call(0x02).ax, 'x');
  EXPECT_EQ(Call(0x02).ax, 'y');
  EXPECT_EQ(Call(0x0C).ax, 0xFFFF);
  // Receive with wait gives up after a minute of nothing.
  int64_t before = MachineNowNs();
  EXPECT_EQ(Call(0x02).ax, 0xFFFF);
  EXPECT_GE(MachineNowNs() - before, kFossilWaitLimitNs);
}

TEST_F(FossilTest, DriverInformationBlock) {
  Call(0x00, 0xE3);  // 9600 8N1
  Call(0x0B, 'a');
  Call(0x0B, 'b');
  std::vector<uint8_t> block(21, 0xFF);
  CopyToMemory(0x2000, 0, block.data(), 21);
  Regs r;
  r.ax = 0x1B00;
  r.cx = 21;
  r.es = 0x2000;
  r.di = 0;
  CallInterrupt(kFossilInterrupt, r);
  EXPECT_EQ(r.ax, 19);
  EXPECT_EQ(PeekWord(0x2000, 0), 19);
  EXPECT_EQ(PeekByte(0x2000, 2), 5);
  EXPECT_EQ(PeekWord(0x2000, 8), kFossilReceiveBytes);
  EXPECT_EQ(PeekWord(0x2000, 10), kFossilReceiveBytes);
  EXPECT_EQ(PeekWord(0x2000, 12), kFossilTransmitBytes);
  EXPECT_EQ(PeekWord(0x2000, 14), kFossilTransmitBytes - 2);
  EXPECT_EQ(PeekByte(0x2000, 18), 0xE3);
  EXPECT_EQ(PeekByte(0x2000, 19), 0xFF);  // nothing written past the block
  FarPtr ident = PeekFarPtr(0x2000, 4);
  EXPECT_EQ(PeekByte(ident.segment, ident.offset), 'R');
}

// What the line still holds counts as output not yet sent: the status shows
// the output not empty and the information block counts it, up to the
// buffer's size.
TEST_F(FossilTest, OutputTheLineStillHoldsIsCounted) {
  auto outputFree = [&] {
    Regs r;
    r.ax = 0x1B00;
    r.cx = 19;
    r.es = 0x2000;
    r.di = 0;
    CallInterrupt(kFossilInterrupt, r);
    return PeekWord(0x2000, 14);
  };
  Call(0x01, 'a');
  Step(CharTimeNs(38400, 20));
  EXPECT_EQ(peer->received(), "a");
  EXPECT_EQ(Call(0x03).ah() & 0x40, 0x40);
  EXPECT_EQ(outputFree(), kFossilTransmitBytes);
  peer->SetHeld(5);
  EXPECT_EQ(Call(0x03).ah() & 0x40, 0) << "the line holds five bytes";
  EXPECT_EQ(outputFree(), kFossilTransmitBytes - 5);
  peer->SetHeld(5000);
  EXPECT_EQ(outputFree(), 0);
  peer->SetHeld(0);
  EXPECT_EQ(Call(0x03).ah() & 0x40, 0x40);
  EXPECT_EQ(outputFree(), kFossilTransmitBytes);
}

TEST_F(FossilTest, CtsRtsFlowControl) {
  Call(0x0F, 0x02);
  peer->SetInputs({.cts = false, .dsr = true, .dcd = true});
  Call(0x01, 'h');
  Step(10 * CharTimeNs(38400, 20));
  EXPECT_EQ(peer->received(), "");
  peer->SetInputs({.cts = true, .dsr = true, .dcd = true});
  Step(CharTimeNs(38400, 20));
  EXPECT_EQ(peer->received(), "h");
  EXPECT_EQ(Call(0x03).al() & 0xF8, 0x08 | 0x10 | 0x20 | 0x80);

  // The receive buffer filling to three quarters drops RTS.
  peer->Send(std::string(kFossilReceiveBytes * 3 / 4, 'r'));
  EXPECT_TRUE(peer->outputs().rts);
  Step(int64_t(kFossilReceiveBytes) * CharTimeNs(38400, 20));
  EXPECT_FALSE(peer->outputs().rts);
  Call(0x0A);  // purge input
  EXPECT_TRUE(peer->outputs().rts);
}

TEST_F(FossilTest, ModemOnTheFossilPortShowsCarrier) {
  auto owned = std::make_unique<ScriptedNetwork>(/*connected=*/true);
  ScriptedNetwork* net = owned.get();
  ASSERT_NE(BindNetworkLine(0, std::move(owned)), nullptr);
  EXPECT_EQ(Call(0x03).al() & 0x80, 0x80);
  Call(0x01, 'q');
  Step(CharTimeNs(38400, 20));
  EXPECT_EQ(net->sent(), "q");
  net->RemoteHangUp();
  EXPECT_EQ(Call(0x03).al() & 0x80, 0);
}

// The host side of the idle point: what each wait was asked for, and what
// arrives during the first.
struct RecordingHost : HostBridge {
  std::vector<int64_t> asked;
  std::function<void()> duringFirstWait;
  void WaitForEvents(int64_t timeoutNs) override {
    asked.push_back(timeoutNs);
    if (asked.size() == 1 && duringFirstWait) duringFirstWait();
  }
};

// One time-slice release idles twice (both multitasker services). What the
// FOSSIL took in during the first wait raises no interrupt, yet the second
// must not sleep through it: the program has not looked yet.
TEST_F(FossilTest, NoIdleSleepsThroughWhatTheFirstWaitBrought) {
  struct Case {
    const char* name;
    std::function<void(ScriptedPeer&)> arrive;
    bool secondWaits;
    uint8_t dataReady;  // status AH bit 0 afterwards
  };
  const Case cases[] = {
      {"a byte", [](ScriptedPeer& p) { p.Send("k"); }, false, 0x01},
      {"carrier lost", [](ScriptedPeer& p) { p.SetInputs(ModemInputs{}); }, false, 0},
      {"nothing", [](ScriptedPeer&) {}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(true, ClockMode::kReal, /*paced=*/false);
    peer->SetInputs(ModemInputs{true, true, false, true});
    Call(0x04);
    MachineIdle();  // the carrier just raised came in too: this round takes it
    RecordingHost host;
    host.duringFirstWait = [&] { c.arrive(*peer); };
    SetHostBridge(&host);
    MachineIdle();
    MachineIdle();
    SetHostBridge(nullptr);
    ASSERT_EQ(host.asked.size(), 2u);
    EXPECT_GT(host.asked[0], 0);
    EXPECT_EQ(host.asked[1] > 0, c.secondWaits) << host.asked[1];
    EXPECT_EQ(Call(0x03).ah() & 0x01, c.dataReady);
  }
}

}  // namespace
}  // namespace pc
