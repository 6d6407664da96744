#include "console/bios_screen.h"

#include <cctype>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/regs.h"

char savedCursorShape = 'U';

namespace {

constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint8_t kSetCursorType = 0x01;
constexpr uint8_t kSetCursorPosition = 0x02;
constexpr uint8_t kDisplayPage = 0;

constexpr uint16_t kShiftFlagsOffset = 0x0017;
constexpr uint8_t kRightShift = 0x01;
constexpr uint8_t kLeftShift = 0x02;

struct CursorShape {
  char letter;
  uint8_t startLine;
  uint8_t endLine;
};
// Start line bit 5 set hides the cursor.
constexpr CursorShape kCursorShapes[] = {{'B', 0, 7}, {'H', 4, 7}, {'U', 6, 7}, {'N', 0x20, 0}};
constexpr char kHiddenShape = 'N';

}  // namespace

void BiosGotoXY(uint8_t x, uint8_t y) {
  pc::Regs regs;
  regs.set_ah(kSetCursorPosition);
  regs.set_bh(kDisplayPage);
  regs.set_dh(static_cast<uint8_t>(y - 1));
  regs.set_dl(static_cast<uint8_t>(x - 1));
  pc::CallInterrupt(kVideoInterrupt, regs);
}

void SetCursorShape(char shape) {
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(shape)));
  for (const CursorShape& known : kCursorShapes) {
    if (known.letter != letter) continue;
    pc::Regs regs;
    regs.set_ah(kSetCursorType);
    regs.set_ch(known.startLine);
    regs.set_cl(known.endLine);
    pc::CallInterrupt(kVideoInterrupt, regs);
    if (letter != kHiddenShape) savedCursorShape = letter;
    return;
  }
}

void HideCursor() { SetCursorShape(kHiddenShape); }

void RestoreCursor() { SetCursorShape(savedCursorShape); }

bool ShiftKeyDown() {
  return pc::PeekByte(pc::kBiosDataSegment, kShiftFlagsOffset) & (kRightShift | kLeftShift);
}
