// One IRQ input that several devices may drive (COM2, COM4 and COM5-8 all
// use IRQ 3): the line is high while any of them drives it high.
#pragma once
#include <cstdint>

#include "pc/core/pic.h"

namespace pc {

class SharedIrq {
 public:
  explicit SharedIrq(int irq) : line_(irq) {}
  // source: 0-31, one per device.
  void Drive(int source, bool level);
  bool level() const { return line_.level(); }
  int irq() const { return line_.irq(); }

 private:
  IrqLine line_;
  uint32_t drivenBy_ = 0;
};

}  // namespace pc
