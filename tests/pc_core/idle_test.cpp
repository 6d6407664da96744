// The idle point and the poll detector: a program that polls a device lets
// the machine's time pass, so that what it waits for can happen.
#include <gtest/gtest.h>

#include "pc/core/machine.h"

namespace pc {
namespace {

constexpr uint16_t kStatusPort = 0x300;
constexpr uint8_t kReadyBit = 0x01;
// Far more polls than the detector needs; a loop that reaches it waited for
// nothing.
constexpr int kPollLimit = 100 * kPollsBeforeIdle;

// A status register whose ready bit a device event sets.
struct StatusDevice : IoDevice {
  uint8_t status = 0;
  uint8_t ReadPort(uint16_t) override { return status; }
  void WritePort(uint16_t, uint8_t) override {}
};

class IdleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineConfig c;
    c.clock.mode = ClockMode::kManual;
    ResetMachine(c);
    AttachIo(kStatusPort, 1, &device);
    OutPort(kPicMasterData, 0x00);
  }
  StatusDevice device;
};

TEST_F(IdleTest, PollsOnTheMainLineIdleAfterTheirCount) {
  ScheduleAfter(5'000'000, [this] { device.status = kReadyBit; });
  int polls = 0;
  while ((InPort(kStatusPort) & kReadyBit) == 0 && polls < kPollLimit) ++polls;
  EXPECT_EQ(polls, kPollsBeforeIdle);  // one idle reached the event
  EXPECT_EQ(MachineNowNs(), 5'000'000);
}

}  // namespace
}  // namespace pc
