// The two 8259A interrupt controllers of an AT: master at 20h/21h, slave at
// A0h/A1h, the slave's output wired to the master's IRQ 2 input. Edge
// triggered, as the BIOS programs them.
#pragma once
#include <cstdint>

#include "pc/core/current_part.h"
#include "pc/core/io_bus.h"

namespace pc {

// Where the initialisation sequence stands: ICW1 on the command port
// starts it, ICW2 to ICW4 follow on the data port.
enum class PicInit : uint8_t {
  kReady,      // operational: the data port is the mask (OCW1)
  kAwaitIcw2,  // the vector base
  kAwaitIcw3,  // the cascade wiring (not in single mode)
  kAwaitIcw4,  // the mode (when ICW1 asked for it)
};

struct Pic8259 {
  uint8_t irr = 0;         // requests latched on a rising edge
  uint8_t isr = 0;         // in service
  uint8_t imr = 0xFF;      // mask
  uint8_t lines = 0;       // current input levels, for edge detection
  uint8_t vectorBase = 0;  // ICW2
  PicInit init = PicInit::kReady;
  bool expectIcw4 = false;
  bool singleMode = false;
  bool autoEoi = false;
  bool readIsr = false;  // OCW3 chose the ISR for reads of the command port
  bool output = false;   // the INT pin: a request the chip would present
};

class PicPair : public IoDevice {
 public:
  PicPair();
  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

  // IRQ 0-15 input level.
  void SetIrqLevel(int irq, bool level);
  // The master's INT pin, the CPU's interrupt request line.
  bool output() const { return master.output; }
  // INTA: takes the presented interrupt into service; returns its vector,
  // or -1 when none is presented.
  int Acknowledge();

  Pic8259 master, slave;

 private:
  // Recomputes both outputs after a change of either chip's state: the
  // slave's output is the master's IRQ 2 input.
  void UpdateOutputs();
};

// The current machine's pair.
inline PicPair& ThePicPair() { return Current<PicPair>(); }

constexpr uint16_t kPicMasterCommand = 0x20;
constexpr uint16_t kPicMasterData = 0x21;
constexpr uint16_t kPicSlaveCommand = 0xA0;
constexpr uint16_t kPicSlaveData = 0xA1;
constexpr uint16_t kPicPortsPerChip = 2;  // command, data
constexpr int kCascadeIrq = 2;

// An interrupt request line a device drives. The device decides its level
// (a UART gates it with OUT2); the PIC sees the edges.
class IrqLine {
 public:
  explicit IrqLine(int irq = -1) : irq_(irq) {}
  void Connect(int irq);
  // Inline: a device sets its line after every register access, mostly
  // to the level it already has.
  void Set(bool level) {
    if (level != level_) Change(level);
  }
  bool level() const { return level_; }
  int irq() const { return irq_; }

 private:
  void Change(bool level);

  int irq_;
  bool level_ = false;
};

}  // namespace pc
