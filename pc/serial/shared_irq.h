// One IRQ input that several devices may drive (COM2, COM4 and COM5-8 all
// use IRQ 3): the line is high while any of them drives it high.
#pragma once
#include <cstdint>

#include "pc/core/pic.h"

namespace pc {

class SharedIrq {
 public:
  explicit SharedIrq(int irq) : line_(irq) {}
  // source: 0-31, one per device. Inline, as a UART drives its line after
  // every register access.
  void Drive(int source, bool level) {
    uint32_t bit = 1u << (source & 31);
    drivenBy_ = level ? (drivenBy_ | bit) : (drivenBy_ & ~bit);
    line_.Set(drivenBy_ != 0);
  }
  bool level() const { return line_.level(); }
  int irq() const { return line_.irq(); }

 private:
  IrqLine line_;
  uint32_t drivenBy_ = 0;
};

}  // namespace pc
