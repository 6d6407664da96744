#include "doorkit/input/keyboard_buffer.h"

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

namespace {
constexpr uint16_t kKeyboardHead = 0x001A;
constexpr uint16_t kKeyboardTail = 0x001C;
}  // namespace

void DropKeyboardTypeAhead() {
  pc::InterruptGuard guard;
  pc::PokeWord(pc::kBiosDataSegment, kKeyboardHead,
               pc::PeekWord(pc::kBiosDataSegment, kKeyboardTail));
}
