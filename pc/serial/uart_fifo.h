// The receive and transmit queues of a UART: one byte deep on the
// 8250/16450 (the holding registers), sixteen with a working FIFO.
#pragma once
#include <array>
#include <cstdint>

#include "pc/serial/uart_registers.h"

namespace pc {

struct UartFifoEntry {
  uint8_t byte = 0;
  uint8_t errors = 0;  // ReceiveError bits that came with it
};

struct UartFifo {
  std::array<UartFifoEntry, kFifoDepth> slots{};
  int head = 0;
  int count = 0;
  int capacity = 1;

  bool Empty() const { return count == 0; }
  bool Full() const { return count >= capacity; }
  const UartFifoEntry& Front() const { return slots[head]; }
  void Push(UartFifoEntry e) {
    slots[(head + count) % kFifoDepth] = e;
    ++count;
  }
  UartFifoEntry Pop() {
    UartFifoEntry e = slots[head];
    head = (head + 1) % kFifoDepth;
    --count;
    return e;
  }
  void Clear() { head = count = 0; }
  bool AnyErrors() const {
    for (int i = 0; i < count; ++i)
      if (slots[(head + i) % kFifoDepth].errors) return true;
    return false;
  }
};

}  // namespace pc
