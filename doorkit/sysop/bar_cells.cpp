#include "doorkit/sysop/bar_cells.h"

#include "pc/core/interrupts.h"
#include "pc/core/regs.h"

namespace {

constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint8_t kGetCursorPosition = 0x03;
constexpr uint8_t kWriteCharAndAttr = 0x09;
constexpr uint8_t kDisplayPage = 0;
constexpr uint8_t kBlank = ' ';

pc::Regs CursorPosition() {
  pc::Regs regs;
  regs.set_ah(kGetCursorPosition);
  regs.set_bh(kDisplayPage);
  pc::CallInterrupt(kVideoInterrupt, regs);
  return regs;
}

void WriteCells(uint8_t ch, uint8_t attr, uint16_t count) {
  pc::Regs regs;
  regs.set_ah(kWriteCharAndAttr);
  regs.set_al(ch);
  regs.set_bh(kDisplayPage);
  regs.set_bl(attr);
  regs.cx = count;
  pc::CallInterrupt(kVideoInterrupt, regs);
}

}  // namespace

uint8_t BarCursorColumn() { return static_cast<uint8_t>(CursorPosition().dl() + 1); }
uint8_t BarCursorRow() { return static_cast<uint8_t>(CursorPosition().dh() + 1); }

void DrawBarGlyph(uint8_t ch, uint8_t attr) { WriteCells(ch, attr, 1); }

void BlankBarCells(uint16_t count, uint8_t attr) {
  if (count > 0) WriteCells(kBlank, attr, count);
}
