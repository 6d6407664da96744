/*
 * Serves reads and writes of CON through interrupts: keys come from int 16h, and output and echo
 * go out byte by byte through int 29h. Raw reads go straight to the keyboard, while cooked reads
 * have ReadConsoleLine collect a whole line. That line is kept in the shared DOS state, where
 * later reads and ConsoleInputReady find what is left of it.
 */
#include "pc/dos/console_device.h"

#include "pc/core/interrupts.h"
#include "pc/dos/dos_state.h"

namespace pc {

namespace {

constexpr uint8_t kReadKeyFunction = 0x00;
constexpr uint8_t kKeyStatusFunction = 0x01;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kBlank = 0x20;
// DOS's line buffer holds 127 characters and the CR.
constexpr size_t kMaxLineChars = 127;

void Echo(uint8_t c) {
  Regs r;
  r.ax = c;
  CallInterrupt(kFastConsoleVector, r);
}

bool KeyboardPresent() { return IsNative(GetVector(kKeyboardVector)); }

uint8_t ReadKey() {
  Regs r;
  r.set_ah(kReadKeyFunction);
  CallInterrupt(kKeyboardVector, r);
  return r.al();
}

}  // namespace

std::string ReadConsoleLine(size_t maxChars) {
  std::string text;
  for (;;) {
    uint8_t c = ReadKey();
    if (c == kCr) break;
    if (c == 0) continue;  // an extended key has no character
    if (c == kCtrlC) {
      Echo('^');
      Echo('C');
      Echo(kCr);
      Echo(kLf);
      // When the handler returns, its registers are ignored and the line starts again from
      // nothing.
      Regs r;
      CallInterrupt(kCtrlBreakVector, r);
      text.clear();
      continue;
    }
    if (c == kBackspace) {
      if (!text.empty()) {
        text.pop_back();
        // Backspace moves the cursor without erasing, so a blank is written over the character and
        // the cursor moved back again.
        Echo(kBackspace);
        Echo(kBlank);
        Echo(kBackspace);
      }
      continue;
    }
    // Tested after Enter, Ctrl-C and backspace, so those still work on a full line; other keys are
    // dropped without an echo.
    if (text.size() >= maxChars) continue;
    text.push_back(char(c));
    Echo(c);
  }
  Echo(kCr);
  Echo(kLf);
  return text;
}

void ConsoleWriteBytes(const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) Echo(data[i]);
}

size_t ConsoleReadBytes(uint8_t* data, size_t count, bool raw) {
  if (count == 0 || !KeyboardPresent()) return 0;
  if (raw) {
    for (size_t i = 0; i < count; ++i) data[i] = ReadKey();
    return count;
  }
  std::string& pending = Dos().consoleLine;
  // A new line is typed once the last is used up. "DIR" is stored as 5 bytes: a read of 2 gets
  // "DI", the next gets "R" and CR LF. Enter alone still yields 2 bytes.
  if (pending.empty()) pending = ReadConsoleLine(kMaxLineChars) + "\r\n";
  size_t n = std::min(count, pending.size());
  std::copy(pending.begin(), pending.begin() + long(n), data);
  pending.erase(0, n);
  return n;
}

bool ConsoleInputReady() {
  if (!Dos().consoleLine.empty()) return true;
  if (!KeyboardPresent()) return false;
  // Function 01h reports through the zero flag, set when no key waits, and leaves the key in the
  // buffer.
  Regs r;
  r.set_ah(kKeyStatusFunction);
  CallInterrupt(kKeyboardVector, r);
  return !r.zero();
}

}  // namespace pc
