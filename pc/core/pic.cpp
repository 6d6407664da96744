#include "pc/core/pic.h"

#include "pc/core/machine.h"

namespace pc {

namespace {

// ICW1 has bit 4 set; OCW3 has bit 3 set; everything else on the command
// port is OCW2.
constexpr uint8_t kIcw1 = 0x10;
constexpr uint8_t kIcw1NeedIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;
constexpr uint8_t kOcw3 = 0x08;
constexpr uint8_t kOcw3ReadRegister = 0x02;  // bit 1: bit 0 picks IRR (0) or ISR (1)
constexpr uint8_t kIcw4AutoEoi = 0x02;
// OCW2 commands in bits 7-5.
constexpr uint8_t kOcw2NonSpecificEoi = 1;
constexpr uint8_t kOcw2SpecificEoi = 3;
constexpr uint8_t kOcw2RotateNonSpecificEoi = 5;
constexpr uint8_t kOcw2RotateSpecificEoi = 7;

// Fully nested mode: IR0 has the highest priority, and a request waits while
// one of higher or equal priority is in service.
int HighestRequest(const Pic8259& p) {
  uint8_t req = p.irr & ~p.imr;
  for (int i = 0; i < 8; ++i) {
    if (p.isr & (1 << i)) return -1;
    if (req & (1 << i)) return i;
  }
  return -1;
}

void EndOfInterrupt(Pic8259& p, uint8_t ocw2) {
  uint8_t command = ocw2 >> 5;
  if (command == kOcw2NonSpecificEoi || command == kOcw2RotateNonSpecificEoi) {
    for (int i = 0; i < 8; ++i) {
      if (p.isr & (1 << i)) {
        p.isr &= ~(1 << i);
        return;
      }
    }
  } else if (command == kOcw2SpecificEoi || command == kOcw2RotateSpecificEoi) {
    p.isr &= ~(1 << (ocw2 & 7));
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
    p.initStep = 2;
  } else if (v & kOcw3) {
    if (v & kOcw3ReadRegister) p.readIsr = v & 1;
  } else {
    EndOfInterrupt(p, v);
  }
}

void WriteData(Pic8259& p, uint8_t v) {
  switch (p.initStep) {
    case 2:  // ICW2: vector base
      p.vectorBase = v & 0xF8;
      p.initStep = p.singleMode ? (p.expectIcw4 ? 4 : 0) : 3;
      break;
    case 3:  // ICW3: cascade wiring, fixed on a PC
      p.initStep = p.expectIcw4 ? 4 : 0;
      break;
    case 4:  // ICW4
      p.autoEoi = v & kIcw4AutoEoi;
      p.initStep = 0;
      break;
    default:  // OCW1
      p.imr = v;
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
  Pic8259& p = (port & 0x80) ? slave : master;
  if (port & 1) return p.imr;
  return p.readIsr ? p.isr : p.irr;
}

void PicPair::WritePort(uint16_t port, uint8_t value) {
  Pic8259& p = (port & 0x80) ? slave : master;
  if (port & 1)
    WriteData(p, value);
  else
    WriteCommand(p, value);
  UpdateCascade();
}

void PicPair::SetIrqLevel(int irq, bool level) {
  if (irq < 0 || irq > 15) return;
  Pic8259& p = irq < 8 ? master : slave;
  uint8_t bit = uint8_t(1 << (irq & 7));
  if (level && !(p.lines & bit)) p.irr |= bit;  // rising edge latches
  // A request withdrawn before it was acknowledged is dropped, rather than
  // turning into a spurious IRQ 7.
  if (!level) p.irr &= ~bit;
  p.lines = level ? (p.lines | bit) : (p.lines & ~bit);
  if (irq >= 8) UpdateCascade();
}

void PicPair::UpdateCascade() {
  bool slaveOut = HighestRequest(slave) >= 0;
  uint8_t bit = 1 << kCascadeIrq;
  if (slaveOut && !(master.lines & bit)) master.irr |= bit;
  if (!slaveOut) master.irr &= ~bit;
  master.lines = slaveOut ? (master.lines | bit) : (master.lines & ~bit);
}

int PicPair::PendingVector() const {
  int m = HighestRequest(master);
  if (m < 0) return -1;
  if (m == kCascadeIrq) {
    int s = HighestRequest(slave);
    return s < 0 ? -1 : slave.vectorBase + s;
  }
  return master.vectorBase + m;
}

int PicPair::Acknowledge() {
  int m = HighestRequest(master);
  if (m < 0) return -1;
  uint8_t mbit = uint8_t(1 << m);
  if (m == kCascadeIrq) {
    int s = HighestRequest(slave);
    if (s < 0) {
      master.irr &= ~mbit;
      return -1;
    }
    uint8_t sbit = uint8_t(1 << s);
    slave.irr &= ~sbit;
    if (!slave.autoEoi) slave.isr |= sbit;
    master.irr &= ~mbit;
    if (!master.autoEoi) master.isr |= mbit;
    UpdateCascade();
    return slave.vectorBase + s;
  }
  master.irr &= ~mbit;
  if (!master.autoEoi) master.isr |= mbit;
  return master.vectorBase + m;
}

void IrqLine::Connect(int irq) {
  if (irq_ == irq) return;
  if (level_) TheMachine().pic.SetIrqLevel(irq_, false);
  irq_ = irq;
  if (level_) TheMachine().pic.SetIrqLevel(irq_, true);
}

void IrqLine::Set(bool level) {
  if (level == level_) return;
  level_ = level;
  TheMachine().pic.SetIrqLevel(irq_, level);
}

}  // namespace pc
