// The I/O port bus: devices answer for ranges of port addresses.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/core/current_part.h"
#include "pc/core/idle.h"
#include "pc/core/interrupts.h"

namespace pc {

// A device is a register file with two entry points.
class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual uint8_t ReadPort(uint16_t port) = 0;
  virtual void WritePort(uint16_t port, uint8_t value) = 0;
};

constexpr uint32_t kIoPorts = 0x10000;

// Which device answers at each port address.
struct IoBus {
  std::vector<IoDevice*> ports = std::vector<IoDevice*>(kIoPorts, nullptr);
};
// The current machine's bus.
inline IoBus& TheIoBus() { return Current<IoBus>(); }

// Nothing at an address: a floating ISA bus reads all ones.
constexpr uint8_t kFloatingBus = 0xFF;

void AttachIo(uint16_t first, uint16_t count, IoDevice* device);
void DetachIo(uint16_t first, uint16_t count);

// Every access is followed by a delivery point. Reads also count as polls
// for the idle detector. Inline: a program's serial driver makes ten of
// them for every byte it sends.
inline uint8_t InPort(uint16_t port) {
  IoDevice* d = TheIoBus().ports[port];
  uint8_t v = d ? d->ReadPort(port) : kFloatingBus;
  DeliveryPoint();
  NotePoll();
  return v;
}

inline void OutPort(uint16_t port, uint8_t value) {
  IoDevice* d = TheIoBus().ports[port];
  if (d) d->WritePort(port, value);
  NoteProgress();
  DeliveryPoint();
}

}  // namespace pc
