// The two 8259A interrupt controllers of an AT: master at 20h/21h, slave at
// A0h/A1h cascaded into the master's IRQ 2. Edge triggered, as the BIOS
// programs them.
#pragma once
#include <cstdint>

#include "pc/core/io_bus.h"

namespace pc {

struct Pic8259 {
  uint8_t irr = 0;         // requests latched on a rising edge
  uint8_t isr = 0;         // in service
  uint8_t imr = 0xFF;      // mask
  uint8_t lines = 0;       // current input levels, for edge detection
  uint8_t vectorBase = 0;  // ICW2
  uint8_t initStep = 0;    // 0: operational; 2..4: expecting ICW2..ICW4
  bool expectIcw4 = false;
  bool singleMode = false;
  bool autoEoi = false;
  bool readIsr = false;  // OCW3 chose the ISR for reads of the command port
};

class PicPair : public IoDevice {
 public:
  PicPair();
  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

  // IRQ 0-15 input level.
  void SetIrqLevel(int irq, bool level);
  // Highest-priority interrupt the master would present to the CPU, or -1.
  int PendingVector() const;
  // INTA: takes the pending interrupt into service; returns its vector or -1.
  int Acknowledge();

  Pic8259 master, slave;

 private:
  void UpdateCascade();
};

constexpr uint16_t kPicMasterCommand = 0x20;
constexpr uint16_t kPicMasterData = 0x21;
constexpr uint16_t kPicSlaveCommand = 0xA0;
constexpr uint16_t kPicSlaveData = 0xA1;
constexpr int kCascadeIrq = 2;

// An interrupt request line a device drives. The device decides its level
// (a UART gates it with OUT2); the PIC sees the edges.
class IrqLine {
 public:
  explicit IrqLine(int irq = -1) : irq_(irq) {}
  void Connect(int irq);
  void Set(bool level);
  bool level() const { return level_; }
  int irq() const { return irq_; }

 private:
  int irq_;
  bool level_ = false;
};

}  // namespace pc
