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
// The word the BIOS stores for Ctrl-Break, which DOS takes as Ctrl-C.
constexpr uint16_t kCtrlBreakWord = 0x0000;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kCancelMark = '\\';
// Scan codes of the template keys (their character is 0).
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF3 = 0x3D;
constexpr uint8_t kScanRight = 0x4D;
// DOS's line buffer holds 127 characters and the CR.
constexpr size_t kMaxLineChars = 127;

void Echo(uint8_t c) {
  Regs r;
  r.ax = c;
  CallInterrupt(kFastConsoleVector, r);
}

bool KeyboardPresent() { return IsNative(GetVector(kKeyboardVector)); }

// The key as int 16h gives it: the scan code high, the character low.
uint16_t ReadKeyWithScan() {
  Regs r;
  r.set_ah(kReadKeyFunction);
  CallInterrupt(kKeyboardVector, r);
  return r.ax;
}

uint8_t ReadKey() { return uint8_t(ReadKeyWithScan()); }

}  // namespace

std::string ReadConsoleLine(size_t maxChars, std::string_view templateText) {
  std::string text;
  // The line so far takes the template's place character for character:
  // F1 copies the template's next one, F3 all that is left of it.
  auto put = [&](uint8_t c) {
    if (text.size() >= maxChars) return;
    text.push_back(char(c));
    Echo(c);
  };
  for (;;) {
    uint16_t key = ReadKeyWithScan();
    uint8_t c = key == kCtrlBreakWord ? kCtrlC : uint8_t(key);
    if (c == kCr) break;
    if (c == 0) {
      uint8_t scan = uint8_t(key >> 8);
      if ((scan == kScanF1 || scan == kScanRight) && text.size() < templateText.size()) {
        put(uint8_t(templateText[text.size()]));
      } else if (scan == kScanF3) {
        while (text.size() < templateText.size() && text.size() < maxChars) {
          put(uint8_t(templateText[text.size()]));
        }
      }
      continue;  // other extended keys have no character
    }
    if (c == kCtrlC) {
      Echo('^');
      Echo('C');
      Echo(kCr);
      Echo(kLf);
      Regs r;
      CallInterrupt(kCtrlBreakVector, r);
      text.clear();
      continue;
    }
    if (c == kEscape) {
      // The line is dropped: a backslash, a new line, and the template
      // stays for the next try.
      Echo(kCancelMark);
      Echo(kCr);
      Echo(kLf);
      text.clear();
      continue;
    }
    if (c == kBackspace) {
      if (!text.empty()) {
        text.pop_back();
        Echo(kBackspace);
        Echo(kBlank);
        Echo(kBackspace);
      }
      continue;
    }
    put(c);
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
