#include "pc/core/io_bus.h"

#include "pc/core/idle.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"

namespace pc {

void AttachIo(uint16_t first, uint16_t count, IoDevice* device) {
  auto& ports = TheMachine().ports;
  for (uint32_t p = first; p < uint32_t(first) + count && p < ports.size(); ++p) ports[p] = device;
}

void DetachIo(uint16_t first, uint16_t count) { AttachIo(first, count, nullptr); }

uint8_t InPort(uint16_t port) {
  IoDevice* d = TheMachine().ports[port];
  uint8_t v = d ? d->ReadPort(port) : kFloatingBus;
  DeliveryPoint();
  NotePoll();
  return v;
}

void OutPort(uint16_t port, uint8_t value) {
  IoDevice* d = TheMachine().ports[port];
  if (d) d->WritePort(port, value);
  NoteProgress();
  DeliveryPoint();
}

uint16_t InPortWord(uint16_t port) {
  uint8_t lo = InPort(port);
  return uint16_t(lo | (InPort(uint16_t(port + 1)) << 8));
}

void OutPortWord(uint16_t port, uint16_t value) {
  OutPort(port, value & 0xFF);
  OutPort(uint16_t(port + 1), value >> 8);
}

}  // namespace pc
