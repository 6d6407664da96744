// The kill flag's sweep on the PC speaker: timer channel 2 reloaded at every
// step while the speaker gate of port 61h stays open.
#include "comm/timers.h"
#include "doorkit/sysop_actions.h"
#include "pc/core/io_bus.h"

namespace {

constexpr uint16_t kPitChannel2Port = 0x42;
constexpr uint16_t kPitControlPort = 0x43;
constexpr uint16_t kSpeakerGatePort = 0x61;
// Channel 2, low byte then high byte, mode 3 (square wave), binary count.
constexpr uint8_t kChannel2SquareWave = 0xB6;
// Bit 0 gates the timer, bit 1 connects it to the speaker.
constexpr uint8_t kSpeakerGateBits = 0x03;
constexpr uint32_t kPitInputHz = 1193181;
constexpr uint8_t kLowByte = 0xFF;
constexpr int kHighByteShift = 8;
constexpr uint16_t kStepMs = 1;

void SoundHz(uint32_t hz) {
  uint16_t count = static_cast<uint16_t>(kPitInputHz / hz);
  pc::OutPort(kPitControlPort, kChannel2SquareWave);
  pc::OutPort(kPitChannel2Port, static_cast<uint8_t>(count & kLowByte));
  pc::OutPort(kPitChannel2Port, static_cast<uint8_t>(count >> kHighByteShift));
  pc::OutPort(kSpeakerGatePort,
              static_cast<uint8_t>(pc::InPort(kSpeakerGatePort) | kSpeakerGateBits));
}

void SpeakerOff() {
  pc::OutPort(kSpeakerGatePort,
              static_cast<uint8_t>(pc::InPort(kSpeakerGatePort) & ~kSpeakerGateBits));
}

}  // namespace

void SweepSpeaker(uint32_t fromHz, uint32_t toHz) {
  int step = fromHz <= toHz ? 1 : -1;
  for (uint32_t hz = fromHz;; hz += step) {
    SoundHz(hz);
    DelayMs(kStepMs);
    if (hz == toHz) break;
  }
  SpeakerOff();
}
