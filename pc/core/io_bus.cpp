#include "pc/core/io_bus.h"

namespace pc {

void AttachIo(uint16_t first, uint16_t count, IoDevice* device) {
  std::vector<IoDevice*>& ports = TheIoBus().ports;
  for (uint32_t p = first; p < uint32_t(first) + count && p < ports.size(); ++p) ports[p] = device;
}

void DetachIo(uint16_t first, uint16_t count) { AttachIo(first, count, nullptr); }

}  // namespace pc
