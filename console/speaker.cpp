#include "console/speaker.h"

#include <cstdint>

#include "base/timers.h"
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

constexpr uint32_t kBeepFirstHz = 400;
constexpr uint16_t kBeepFirstMs = 150;
constexpr uint32_t kBeepSecondHz = 300;
constexpr uint16_t kBeepSecondMs = 100;
constexpr uint32_t kClickHz = 200;
constexpr uint16_t kClickMs = 5;

}  // namespace

void SpeakerOn(uint32_t hz) {
  if (hz == 0) {
    SpeakerOff();
    return;
  }
  uint16_t count = static_cast<uint16_t>(kPitInputHz / hz);
  pc::OutPort(kPitControlPort, kChannel2SquareWave);
  pc::OutPort(kPitChannel2Port, static_cast<uint8_t>(count & 0xFF));
  pc::OutPort(kPitChannel2Port, static_cast<uint8_t>(count >> 8));
  pc::OutPort(kSpeakerGatePort,
              static_cast<uint8_t>(pc::InPort(kSpeakerGatePort) | kSpeakerGateBits));
}

void SpeakerOff() {
  pc::OutPort(kSpeakerGatePort,
              static_cast<uint8_t>(pc::InPort(kSpeakerGatePort) & ~kSpeakerGateBits));
}

void LocalBeep() {
  SpeakerOn(kBeepFirstHz);
  DelayMs(kBeepFirstMs);
  SpeakerOn(kBeepSecondHz);
  DelayMs(kBeepSecondMs);
  SpeakerOff();
}

void Click() {
  SpeakerOn(kClickHz);
  DelayMs(kClickMs);
  SpeakerOff();
}
