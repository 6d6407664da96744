// What the video BIOS keeps beside the data area: the adapter and the CRT
// controller's registers (cursor shape, start address, cursor location).
#pragma once
#include <array>
#include <cstdint>

#include "pc/core/io_bus.h"
#include "pc/core/machine.h"

namespace pc {

constexpr uint8_t kCrtcCursorStart = 0x0A;
constexpr uint8_t kCrtcCursorEnd = 0x0B;
constexpr uint8_t kCrtcStartHigh = 0x0C;
constexpr uint8_t kCrtcStartLow = 0x0D;
constexpr uint8_t kCrtcCursorHigh = 0x0E;
constexpr uint8_t kCrtcCursorLow = 0x0F;
constexpr int kCrtcRegisters = 0x20;

// The CRT controller: an index register and a data register at base and
// base + 1.
struct Crtc : IoDevice {
  uint8_t index = 0;
  std::array<uint8_t, kCrtcRegisters> regs{};
  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;
};

struct VideoState : MachinePart {
  VideoAdapter adapter = VideoAdapter::kVga;
  Crtc crtc;
};

VideoState& Video();

}  // namespace pc
