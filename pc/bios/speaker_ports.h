// Port numbers and bits of the programmable interval timer and system
// control port B, for the BIOS's own beeps and for the speaker model.
#pragma once
#include <cstdint>

namespace pc {

// The timer's input clock; the BIOS tick is channel 0 counting 65536 of it.
constexpr int64_t kPitHz = 1193182;

constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint16_t kPitChannel2 = 0x42;
constexpr uint16_t kPitControl = 0x43;
constexpr uint16_t kSystemControlB = 0x61;

// Control word: counter select in bits 7-6, access in 5-4, mode in 3-1.
constexpr uint8_t kPitSelectShift = 6;
constexpr uint8_t kPitSelectReadBack = 3;
constexpr uint8_t kPitAccessShift = 4;
constexpr uint8_t kPitAccessLatch = 0;
constexpr uint8_t kPitAccessLow = 1;
constexpr uint8_t kPitAccessHigh = 2;
constexpr uint8_t kPitAccessLowHigh = 3;
constexpr uint8_t kPitModeShift = 1;
constexpr uint8_t kPitModeMask = 0x07;
// Channel 2, low then high byte, mode 3 (square wave), binary.
constexpr uint8_t kPitChannel2SquareWave = 0xB6;

constexpr uint8_t kPortBTimer2Gate = 0x01;
constexpr uint8_t kPortBSpeakerData = 0x02;
constexpr uint8_t kPortBSpeakerBits = kPortBTimer2Gate | kPortBSpeakerData;
constexpr uint8_t kPortBWritableMask = 0x0F;
constexpr uint8_t kPortBRefreshToggle = 0x10;
constexpr uint8_t kPortBTimer2Out = 0x20;

// Installs the timer and port B on the I/O bus.
void InstallSpeaker();

// The BIOS's beep: channel 2 at hz, the gate opened, and closed again
// durationNs later by a machine event (the caller does not wait).
void BiosBeep(uint32_t hz, int64_t durationNs);

}  // namespace pc
