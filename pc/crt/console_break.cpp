// Ctrl-Break: the keyboard interrupt calls int 1Bh, which only notes it; the
// console acts on it at its next operation, outside any interrupt.
#include "pc/crt/console_break.h"

#include "pc/bios/bios_data.h"
#include "pc/core/interrupts.h"
#include "pc/crt/console.h"

namespace pc {

bool consoleCheckBreak = false;
void (*consoleBreakAction)() = nullptr;

namespace {

constexpr uint8_t kInterruptBreak = 0x1B;

void NoteBreak(Regs&) { consoleCheckBreak = true; }

// The type-ahead, with the break's own empty word, goes with the break.
void FlushKeyboard() {
  InterruptGuard guard;
  SetBdaWord(kBdaKeyHead, BdaWord(kBdaKeyTail));
}

}  // namespace

void CheckConsoleBreak() {
  if (!consoleCheckBreak) return;
  consoleCheckBreak = false;
  FlushKeyboard();
  DropPendingScanCode();
  if (consoleBreakAction) consoleBreakAction();
}

void HookConsoleBreak() {
  consoleCheckBreak = false;
  SetVector(kInterruptBreak, AllocateNativeStub(NoteBreak, "console break"));
}

}  // namespace pc
