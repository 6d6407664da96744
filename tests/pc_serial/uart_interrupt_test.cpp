// A driver's interrupt handler served through the PIC, as a door runs it.
#include <chrono>
#include <thread>
#include <vector>

#include "pc/core/idle.h"
#include "pc/core/interrupts.h"
#include "uart_fixture.h"

namespace pc {
namespace {

using UartInterrupts = UartFixture;

TEST_F(UartInterrupts, HandlerDrainsReceivedBytesAndAnswersThroughThr) {
  std::string taken;
  SetVector(0x0C, AllocateNativeStub([&](Regs&) {
              // Serve every cause, then acknowledge the PIC.
              for (uint8_t iir; !((iir = In(kUartInterruptId)) & kIirNonePending);) {
                if ((iir & 0x0E) == kIirReceivedData || (iir & 0x0E) == kIirCharTimeout) {
                  while (In(kUartLineStatus) & kLsrDataReady) {
                    uint8_t b = In(kUartData);
                    taken.push_back(char(b));
                    Out(kUartData, uint8_t(b ^ 0x20));  // echo with the case flipped
                  }
                }
              }
              OutPort(kPicMasterCommand, 0x20);
            }));
  Out(kUartInterruptId, 0x81);  // FIFO, trigger 8
  Out(kUartModemControl, kMcrDtr | kMcrRts | kMcrOut2);
  Out(kUartInterruptEnable, kIerReceivedData);
  OutPort(kPicMasterData, uint8_t(InPort(kPicMasterData) & ~kIrq4Bit));
  EnableInterrupts();
  peer->Send("hello");
  for (int i = 0; i < 100 && peer->received().size() < 5; ++i) MachineIdle();
  EXPECT_EQ(taken, "hello");
  EXPECT_EQ(peer->received(), "HELLO");
}

// The host side of the idle point: sleeps as asked and counts the sleeps.
struct SleepingHost : HostBridge {
  int sleeps = 0;
  void WaitForEvents(int64_t timeoutNs) override {
    if (timeoutNs <= 0) return;
    ++sleeps;
    std::this_thread::sleep_for(std::chrono::nanoseconds(timeoutNs));
  }
};

// On the real clock (slowed to a twentieth, so that the host's own delays
// never come near a character time) a paced line's sending runs ahead of the
// clock while the program idles. The handler that feeds the transmitter one
// byte per THR-empty interrupt still sees each interrupt one character time
// after the one before, the holding register empty and the shift register
// busy, as on the line; the host sleeps once per batch, not per character.
TEST_F(UartInterrupts, ThrEmptyInterruptsKeepTheirTimesWhileTheLineRunsAhead) {
  constexpr size_t kBytes = 48;
  constexpr int kBytesPerWakeGoal = 16;
  MachineConfig config;
  config.clock.rate = 0.05;
  config.uartType = UartType::k16550A;
  ResetMachine(config);
  InstallSerial();
  peer = static_cast<ScriptedPeer*>(BindSerialLine(0, std::make_unique<ScriptedPeer>()));
  SleepingHost host;
  SetHostBridge(&host);
  struct Write {
    int64_t atNs;
    uint8_t lsr;
  };
  std::vector<Write> writes;
  SetVector(0x0C, AllocateNativeStub([&](Regs&) {
              for (uint8_t iir; !((iir = In(kUartInterruptId)) & kIirNonePending);) {
                if ((iir & 0x0E) != kIirThrEmpty) continue;
                if (writes.size() == kBytes) {
                  Out(kUartInterruptEnable, 0);
                  continue;
                }
                writes.push_back({MachineNowNs(), In(kUartLineStatus)});
                Out(kUartData, uint8_t('A' + writes.size() % 26));
              }
              OutPort(kPicMasterCommand, 0x20);
            }));
  Out(kUartInterruptId, kFcrEnable);
  Out(kUartModemControl, kMcrDtr | kMcrRts | kMcrOut2);
  OutPort(kPicMasterData, uint8_t(InPort(kPicMasterData) & ~kIrq4Bit));
  EnableInterrupts();
  Out(kUartInterruptEnable, kIerThrEmpty);
  for (int i = 0; i < int(kBytes) * 4 && peer->received().size() < kBytes; ++i) MachineIdle();
  SetHostBridge(nullptr);

  ASSERT_EQ(writes.size(), kBytes);
  EXPECT_EQ(peer->received().size(), kBytes);
  // The first two go at once, from the program (the shift register, then
  // the holding register); from then on one each time a character has left,
  // all while the machine ran ahead.
  for (size_t k = 3; k < kBytes; ++k) {
    EXPECT_EQ(writes[k].atNs - writes[k - 1].atNs, CharTime()) << "write " << k;
    EXPECT_EQ(writes[k].lsr & (kLsrThrEmpty | kLsrTransmitterEmpty), kLsrThrEmpty) << k;
  }
  EXPECT_LE(host.sleeps, int(kBytes) / kBytesPerWakeGoal) << "the host woke per character";
}

}  // namespace
}  // namespace pc
