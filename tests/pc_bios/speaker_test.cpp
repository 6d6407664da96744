// Tones from timer channel 2 and port 61h.
#include "pc/bios/speaker.h"

#include <gtest/gtest.h>

#include <vector>

#include "bios_fixture.h"

namespace pc {
namespace {

class SpeakerTest : public BiosTest {
 protected:
  static void Divisor(uint16_t d) {
    OutPort(0x43, 0xB6);
    OutPort(0x42, uint8_t(d & 0xFF));
    OutPort(0x42, uint8_t(d >> 8));
  }
  static void Gate(uint8_t bits) { OutPort(0x61, uint8_t((InPort(0x61) & 0xFC) | bits)); }
};

TEST_F(SpeakerTest, ToneSoundsOnlyWithGateAndDataBitsAndFollowsTheDivisor) {
  std::vector<ToneEvent> heard;
  SetToneListener([&heard](const ToneEvent& e) { heard.push_back(e); });
  Divisor(uint16_t(1193181 / 400));  // 2982
  Gate(0x01);                        // gate alone: silent
  EXPECT_TRUE(ToneLog().empty());
  AdvanceClockNs(5'000'000);
  Gate(0x03);
  ASSERT_EQ(ToneLog().size(), 1u);
  EXPECT_EQ(ToneLog()[0].hz, 400u);
  EXPECT_TRUE(ToneLog()[0].on);
  EXPECT_EQ(ToneLog()[0].atNs, 5'000'000);
  Divisor(uint16_t(1193181 / 300));  // a new pitch while sounding
  ASSERT_EQ(ToneLog().size(), 2u);
  EXPECT_EQ(ToneLog()[1].hz, 300u);
  EXPECT_TRUE(ToneLog()[1].on);
  Gate(0x00);
  ASSERT_EQ(ToneLog().size(), 3u);
  EXPECT_FALSE(ToneLog()[2].on);
  Divisor(1000);  // silent: nothing to record
  EXPECT_EQ(ToneLog().size(), 3u);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[1].hz, 300u);
}

// The sysop's terminal and the watchers each hear every tone; setting a
// listener again replaces them all.
TEST_F(SpeakerTest, AddedListenersEachHearAndSetReplacesThem) {
  int first = 0, second = 0, third = 0;
  SetToneListener([&first](const ToneEvent&) { ++first; });
  AddToneListener([&second](const ToneEvent&) { ++second; });
  Divisor(uint16_t(1193181 / 400));
  Gate(0x03);
  Gate(0x00);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);
  SetToneListener([&third](const ToneEvent&) { ++third; });
  Gate(0x03);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(third, 1);
  SetToneListener(nullptr);
  Gate(0x00);
  EXPECT_EQ(third, 1);
}

TEST_F(SpeakerTest, LowByteOnlyAndLatchedCountRead) {
  OutPort(0x43, 0x96);  // channel 2, low byte only, mode 3
  OutPort(0x42, 200);
  Gate(0x03);
  ASSERT_EQ(ToneLog().size(), 1u);
  EXPECT_EQ(ToneLog()[0].hz, 5966u);  // 1193182 / 200
  OutPort(0x43, 0xB6);
  OutPort(0x42, 0x00);
  OutPort(0x42, 0x10);  // 4096
  OutPort(0x43, 0x80);  // latch channel 2
  uint16_t count = InPort(0x42);
  count |= uint16_t(InPort(0x42) << 8);
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 0x1000);
}

TEST_F(SpeakerTest, RefreshBitTogglesOnEveryRead) {
  uint8_t a = InPort(0x61) & 0x10;
  uint8_t b = InPort(0x61) & 0x10;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace pc
