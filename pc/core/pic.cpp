#include "pc/core/pic.h"

#include <bit>

namespace pc {

namespace {

// ICW1 has bit 4 set; OCW3 has bit 3 set; everything else on the command
// port is OCW2.
constexpr uint8_t kIcw1 = 0x10;
constexpr uint8_t kIcw1NeedIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;
constexpr uint8_t kIcw2VectorMask = 0xF8;
constexpr uint8_t kIcw4AutoEoi = 0x02;
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kOcw3ReadRegister = 0x02;  // bit 1: bit 0 picks IRR (0) or ISR (1)
constexpr uint8_t kOcw3ReadIsr = 0x01;
// OCW2 commands in bits 7-5, the level of a specific one in bits 2-0.
constexpr int kOcw2CommandShift = 5;
constexpr uint8_t kOcw2LevelMask = 0x07;
constexpr uint8_t kOcw2NonSpecificEoi = 1;
constexpr uint8_t kOcw2SpecificEoi = 3;
constexpr uint8_t kOcw2RotateNonSpecificEoi = 5;
constexpr uint8_t kOcw2RotateSpecificEoi = 7;

// Port address bits: A7 picks the slave (A0h/A1h), A0 the data port.
constexpr uint16_t kSlavePortBit = 0x80;
constexpr uint16_t kDataPortBit = 0x01;

constexpr int kInputs = 8;
constexpr int kIrqs = 2 * kInputs;

constexpr uint8_t Bit(int input) { return uint8_t(1u << input); }

// Fully nested mode: IR0 has the highest priority, and a request waits while
// one of higher or equal priority is in service. (The lowest set bit wins;
// countr_zero of an empty byte is 8, past every input.)
int HighestRequest(const Pic8259& p) {
  uint8_t req = uint8_t(p.irr & ~p.imr);
  int request = std::countr_zero(req);
  if (request >= kInputs || request >= std::countr_zero(p.isr)) return -1;
  return request;
}

// One input of one chip: a rising edge latches a request. A request
// withdrawn before it was acknowledged is dropped, rather than turning into
// a spurious IRQ 7.
void SetInput(Pic8259& p, int input, bool level) {
  uint8_t bit = Bit(input);
  if (level && !(p.lines & bit)) p.irr |= bit;
  if (level) {
    p.lines |= bit;
  } else {
    p.irr &= uint8_t(~bit);
    p.lines &= uint8_t(~bit);
  }
}

void TakeIntoService(Pic8259& p, int input) {
  p.irr &= uint8_t(~Bit(input));
  if (!p.autoEoi) p.isr |= Bit(input);
}

void EndOfInterrupt(Pic8259& p, uint8_t ocw2) {
  int command = ocw2 >> kOcw2CommandShift;
  if (command == kOcw2NonSpecificEoi || command == kOcw2RotateNonSpecificEoi) {
    // The highest priority in service, the lowest set bit, ends.
    p.isr &= uint8_t(p.isr - 1);
  } else if (command == kOcw2SpecificEoi || command == kOcw2RotateSpecificEoi) {
    p.isr &= uint8_t(~Bit(ocw2 & kOcw2LevelMask));
  }
  // Priority rotation and set-priority commands are not modelled: the BIOS
  // and the drivers here use fixed priorities.
}

void WriteCommand(Pic8259& p, uint8_t v) {
  if (v & kIcw1) {
    p.imr = 0;
    p.isr = 0;
    p.irr = 0;
    p.readIsr = false;
    p.autoEoi = false;
    p.expectIcw4 = v & kIcw1NeedIcw4;
    p.singleMode = v & kIcw1Single;
    p.init = PicInit::kAwaitIcw2;
  } else if (v & kOcw3) {
    if (v & kOcw3ReadRegister) p.readIsr = v & kOcw3ReadIsr;
  } else {
    EndOfInterrupt(p, v);
  }
}

PicInit AfterCascadeWord(const Pic8259& p) {
  return p.expectIcw4 ? PicInit::kAwaitIcw4 : PicInit::kReady;
}

void WriteData(Pic8259& p, uint8_t v) {
  switch (p.init) {
    case PicInit::kAwaitIcw2:
      p.vectorBase = v & kIcw2VectorMask;
      p.init = p.singleMode ? AfterCascadeWord(p) : PicInit::kAwaitIcw3;
      break;
    case PicInit::kAwaitIcw3:  // the cascade wiring, fixed on a PC
      p.init = AfterCascadeWord(p);
      break;
    case PicInit::kAwaitIcw4:
      p.autoEoi = v & kIcw4AutoEoi;
      p.init = PicInit::kReady;
      break;
    case PicInit::kReady:  // OCW1
      p.imr = v;
      break;
  }
}

}  // namespace

PicPair::PicPair() {
  // As the BIOS leaves them: vectors 08h and 70h, timer, keyboard, cascade
  // and floppy unmasked on the master; IRQ 9 and 14 on the slave.
  master.vectorBase = 0x08;
  master.imr = 0xB8;
  slave.vectorBase = 0x70;
  slave.imr = 0xBD;
}

uint8_t PicPair::ReadPort(uint16_t port) {
  Pic8259& p = (port & kSlavePortBit) ? slave : master;
  if (port & kDataPortBit) return p.imr;
  return p.readIsr ? p.isr : p.irr;
}

void PicPair::WritePort(uint16_t port, uint8_t value) {
  Pic8259& p = (port & kSlavePortBit) ? slave : master;
  if (port & kDataPortBit) {
    WriteData(p, value);
  } else {
    WriteCommand(p, value);
  }
  UpdateOutputs();
}

void PicPair::SetIrqLevel(int irq, bool level) {
  if (irq < 0 || irq >= kIrqs) return;
  SetInput(irq < kInputs ? master : slave, irq % kInputs, level);
  UpdateOutputs();
}

void PicPair::UpdateOutputs() {
  slave.output = HighestRequest(slave) >= 0;
  SetInput(master, kCascadeIrq, slave.output);
  master.output = HighestRequest(master) >= 0;
}

int PicPair::Acknowledge() {
  int m = HighestRequest(master);
  if (m < 0) return -1;
  int vector = master.vectorBase + m;
  if (m == kCascadeIrq) {
    // The master's cascade input is taken by the slave: it names the vector.
    int s = HighestRequest(slave);
    if (s < 0) return -1;  // cannot be: the input follows the slave's output
    TakeIntoService(slave, s);
    vector = slave.vectorBase + s;
  }
  TakeIntoService(master, m);
  UpdateOutputs();
  return vector;
}

void IrqLine::Connect(int irq) {
  if (irq_ == irq) return;
  if (level_) ThePicPair().SetIrqLevel(irq_, false);
  irq_ = irq;
  if (level_) ThePicPair().SetIrqLevel(irq_, true);
}

void IrqLine::Change(bool level) {
  level_ = level;
  ThePicPair().SetIrqLevel(irq_, level);
}

}  // namespace pc
