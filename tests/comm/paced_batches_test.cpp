// A paced line on the real clock: while the program idles, the UART's
// characters and the driver's interrupt between each two of them run ahead
// of the clock in batches, so the host wakes once per batch instead of once
// per character; on the machine's clock each character still leaves one
// character time after the one before, as the program and the line see it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base/heap.h"
#include "comm/port.h"
#include "comm/uart_driver.h"
#include "pc/boot.h"
#include "pc/core/clock.h"
#include "pc/core/idle.h"
#include "pc/core/memory.h"
#include "pc/serial/char_timing.h"
#include "pc/serial/serial.h"
#include "tests/support/serial/scripted_peer.h"

namespace {

// Machine time runs at a twentieth of host time: a character at 38400 bps
// takes 5 ms of host time, so the host's own delays never come near the
// characters' times.
constexpr double kSlowRate = 0.05;
// The BIOS tick count at 0040:006C.
constexpr uint16_t kBiosDataSegment = 0x40;
constexpr uint16_t kTickCountOffset = 0x6C;
constexpr uint16_t kDivisor38400 = 3;
constexpr uint8_t kEightNoneOne = 0x03;
constexpr size_t kBytes = 48;
constexpr int kBytesPerWakeGoal = 16;

// The host side of the idle point: sleeps as asked and counts the sleeps
// (a wait of no time is a look, not a wake-up).
struct SleepingHost : pc::HostBridge {
  int sleeps = 0;
  void WaitForEvents(int64_t timeoutNs) override {
    if (timeoutNs <= 0) return;
    ++sleeps;
    std::this_thread::sleep_for(std::chrono::nanoseconds(timeoutNs));
  }
};

struct UartCase {
  const char* name;
  pc::UartType type;
};

class PacedBatches : public ::testing::TestWithParam<UartCase> {};

TEST_P(PacedBatches, CharactersKeepTheirTimeWhileTheHostWakesPerBatch) {
  pc::MachineConfig config;
  config.uartType = GetParam().type;
  config.clock.rate = kSlowRate;
  pc::BootMachine(config);
  pc::InstallSerial();
  InitPortLayer();
  InitUartDriver();
  auto* peer =
      static_cast<pc::ScriptedPeer*>(pc::BindSerialLine(0, std::make_unique<pc::ScriptedPeer>()));
  SleepingHost host;
  pc::SetHostBridge(&host);
  ComPort* port = nullptr;
  PortDriver.OpenPort(port, 0, 1000, 1000);
  ASSERT_EQ(CommStatus, 0);
  SetFifo(port->baseAddress, true, 8);
  // Start as a tick begins: the next tick edge, where the machine's time
  // must meet the clock, comes only after the sending.
  for (uint16_t tick = pc::PeekWord(kBiosDataSegment, kTickCountOffset);
       pc::PeekWord(kBiosDataSegment, kTickCountOffset) == tick;)
    pc::MachineIdle();

  std::string text;
  for (size_t i = 0; i < kBytes; ++i) text.push_back(char('a' + i % 26));
  for (char c : text) PortDriver.TransmitChar(*port, uint8_t(c));
  int sleepsBefore = host.sleeps;
  for (int round = 0; peer->received().size() < kBytes && round < int(kBytes) * 4; ++round)
    pc::MachineIdle();
  int sleeps = host.sleeps - sleepsBefore;

  EXPECT_EQ(peer->received(), text);
  const int64_t charNs = pc::UartCharTimeNs(kDivisor38400, kEightNoneOne);
  const auto& at = peer->receivedAtNs();
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], charNs) << "character " << i;
  // One batch of sending runs ahead per sleep.
  EXPECT_LE(sleeps, int(kBytes) / kBytesPerWakeGoal) << "the host woke per character";
  CloseAllPorts();
  pc::SetHostBridge(nullptr);
  pc::ResetMachine();
  EXPECT_EQ(heapBytesInUse, 0u);
}

INSTANTIATE_TEST_SUITE_P(Uarts, PacedBatches,
                         ::testing::Values(UartCase{"Uart16450", pc::UartType::k16450},
                                           UartCase{"Uart16550A", pc::UartType::k16550A}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
