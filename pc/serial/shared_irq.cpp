#include "pc/serial/shared_irq.h"

namespace pc {

void SharedIrq::Drive(int source, bool level) {
  uint32_t bit = 1u << (source & 31);
  drivenBy_ = level ? (drivenBy_ | bit) : (drivenBy_ & ~bit);
  line_.Set(drivenBy_ != 0);
}

}  // namespace pc
