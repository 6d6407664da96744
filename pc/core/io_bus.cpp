#include "pc/core/io_bus.h"

#include "pc/core/idle.h"
#include "pc/core/interrupts.h"

namespace pc {

void AttachIo(uint16_t first, uint16_t count, IoDevice* device) {
  std::vector<IoDevice*>& ports = TheIoBus().ports;
  for (uint32_t p = first; p < uint32_t(first) + count && p < ports.size(); ++p) ports[p] = device;
}

void DetachIo(uint16_t first, uint16_t count) { AttachIo(first, count, nullptr); }

uint8_t InPort(uint16_t port) {
  IoDevice* d = TheIoBus().ports[port];
  uint8_t v = d ? d->ReadPort(port) : kFloatingBus;
  DeliveryPoint();
  NotePoll();
  return v;
}

void OutPort(uint16_t port, uint8_t value) {
  IoDevice* d = TheIoBus().ports[port];
  if (d) d->WritePort(port, value);
  NoteProgress();
  DeliveryPoint();
}

}  // namespace pc
