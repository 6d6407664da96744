// The keyboard through int 16h, an extended key as 0 and then its scan code.
#include "pc/core/interrupts.h"
#include "pc/crt/console.h"
#include "pc/crt/console_break.h"

namespace pc {

namespace {

constexpr uint8_t kInterruptKeyboard = 0x16;
constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kKeyAvailable = 0x01;
// What Ctrl-Break leaves in the buffer; not a key.
constexpr uint16_t kBreakWord = 0x0000;

bool g_scanPending = false;
uint8_t g_pendingScan = 0;

Regs KeyboardCall(uint8_t function) {
  Regs r;
  r.set_ah(function);
  CallInterrupt(kInterruptKeyboard, r);
  return r;
}

}  // namespace

void DropPendingScanCode() { g_scanPending = false; }

bool ConsoleKeyPressed() {
  CheckConsoleBreak();
  if (g_scanPending) return true;
  for (;;) {
    Regs r = KeyboardCall(kKeyAvailable);
    if (r.zero()) return false;
    if (r.ax != kBreakWord) return true;
    KeyboardCall(kReadKey);
    CheckConsoleBreak();
  }
}

uint8_t ConsoleReadKey() {
  CheckConsoleBreak();
  if (g_scanPending) {
    g_scanPending = false;
    return g_pendingScan;
  }
  for (;;) {
    Regs r = KeyboardCall(kReadKey);
    if (r.ax == kBreakWord) {
      CheckConsoleBreak();
      continue;
    }
    if (r.al() == 0) {
      g_pendingScan = r.ah();
      g_scanPending = true;
    }
    return r.al();
  }
}

}  // namespace pc
