// A fresh machine with the BIOS on a manual clock, and short ways to call it.
#pragma once
#include <gtest/gtest.h>

#include "pc/bios/bios.h"
#include "pc/core/machine.h"
#include "pc/util/calendar.h"

namespace pc {

class BiosTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(); }

  void Boot(VideoAdapter adapter = VideoAdapter::kVga, std::string keyScript = {}) {
    MachineConfig c;
    c.clock.mode = ClockMode::kManual;
    c.clock.startLocalSeconds = DaysFromCivil(2026, 12, 22) * 86400 + 12 * 3600;
    c.video = adapter;
    c.keyScript = std::move(keyScript);
    ResetMachine(c);
    InstallBios();
  }

  static Regs Int(uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    CallInterrupt(n, r);
    return r;
  }

  // The BIOS data area as a program sees it, without counting as a poll.
  static uint8_t Bda(uint16_t offset) { return *MemoryAt(Linear(kBiosDataSegment, offset)); }
  static uint16_t BdaW(uint16_t offset) { return uint16_t(Bda(offset) | Bda(offset + 1) << 8); }
  static void SetBdaW(uint16_t offset, uint16_t v) {
    *MemoryAt(Linear(kBiosDataSegment, offset)) = uint8_t(v);
    *MemoryAt(Linear(kBiosDataSegment, uint16_t(offset + 1))) = uint8_t(v >> 8);
  }
  // A text cell: character low, attribute high.
  static uint16_t Cell(uint16_t segment, int row, int col, int columns = 80) {
    const uint8_t* p = MemoryAt(Linear(segment, uint16_t((row * columns + col) * 2)));
    return uint16_t(p[0] | p[1] << 8);
  }
};

}  // namespace pc
