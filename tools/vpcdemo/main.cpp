// vpcdemo [N]: draws a framed box through the console runtime, reads N keys
// (1 to 8, default 1) through the keyboard BIOS, shows each one's character,
// scan code and shift flags, and ends with the error level of the last key's
// character code (0 for a key without one, such as F1 or an arrow).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/run_program.h"
#include "pc/bios/bios_data.h"
#include "pc/core/interrupts.h"
#include "pc/crt/console.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/program_args.h"

namespace {

constexpr int kBoxLeft = 15, kBoxTop = 5, kBoxRight = 66, kBoxBottom = 17;
constexpr uint8_t kScreenAttr = 0x07;  // grey on black
constexpr uint8_t kBoxAttr = 0x1F;     // bright white on blue
constexpr uint8_t kTitleAttr = 0x1E;   // yellow on blue
constexpr uint8_t kKeyAttr = 0x1A;     // bright green on blue
constexpr uint8_t kFrameTopLeft = 0xC9, kFrameTopRight = 0xBB, kFrameBottomLeft = 0xC8,
                  kFrameBottomRight = 0xBC, kFrameHorizontal = 0xCD, kFrameVertical = 0xBA;
constexpr int kMaxKeys = 8;
constexpr uint8_t kReadEnhancedKey = 0x10;
constexpr uint8_t kKeyboardInterrupt = 0x16;

void WriteAt(int x, int y, uint8_t attr, const std::string& text) {
  pc::consoleAttr = attr;
  pc::ConsoleGoto(x, y);
  pc::ConsoleWrite(text);
}

void DrawBox() {
  pc::consoleAttr = kScreenAttr;
  pc::ClearConsoleWindow();
  pc::consoleAttr = kBoxAttr;
  for (int y = kBoxTop; y <= kBoxBottom; ++y) {
    pc::ConsoleGoto(kBoxLeft, y);
    for (int x = kBoxLeft; x <= kBoxRight; ++x) {
      bool top = y == kBoxTop, bottom = y == kBoxBottom;
      bool left = x == kBoxLeft, right = x == kBoxRight;
      uint8_t ch = ' ';
      if (top || bottom) ch = kFrameHorizontal;
      if (left || right) ch = kFrameVertical;
      if (top && left) ch = kFrameTopLeft;
      if (top && right) ch = kFrameTopRight;
      if (bottom && left) ch = kFrameBottomLeft;
      if (bottom && right) ch = kFrameBottomRight;
      pc::ConsoleWriteChar(ch);
    }
  }
  WriteAt(kBoxLeft + 2, kBoxTop, kTitleAttr, " vpcdemo ");
}

std::string Hex(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "%02Xh", value & 0xFF);
  return text;
}

void DemoMain() {
  int keys = std::atoi(pc::ParamStr(1).c_str());
  if (keys < 1) keys = 1;
  if (keys > kMaxKeys) keys = kMaxKeys;
  pc::SetConsoleWindow(1, 1, pc::ScreenColumns(), pc::ScreenRows());
  DrawBox();
  WriteAt(kBoxLeft + 3, kBoxTop + 2, kBoxAttr,
          "Press " + std::to_string(keys) + (keys == 1 ? " key." : " keys."));
  uint8_t ascii = 0;
  for (int i = 1; i <= keys; ++i) {
    pc::Regs r;
    r.set_ah(kReadEnhancedKey);
    pc::CallInterrupt(kKeyboardInterrupt, r);
    ascii = r.al() == 0xE0 && r.ah() != 0 ? 0 : r.al();
    uint8_t flags = pc::BdaByte(pc::kBdaShiftFlags);
    std::string line = "Key " + std::to_string(i) + ": char " + Hex(ascii) + " '";
    WriteAt(kBoxLeft + 3, kBoxTop + 2 + i, kKeyAttr, line);
    if (ascii >= ' ') {
      pc::ConsoleWriteChar(ascii);  // drawn as its glyph
    } else if (ascii != 0) {
      pc::ConsoleWrite(std::string("^") + char('@' + ascii));  // a control character
    }
    pc::ConsoleWrite("'  scan " + Hex(r.ah()) + "  shift " + Hex(flags));
  }
  WriteAt(kBoxLeft + 3, kBoxBottom - 1, kTitleAttr, "Error level " + std::to_string(ascii) + ".");
  pc::Halt(ascii);
}

}  // namespace

int main(int argc, char** argv, char** envp) { return RunOnMachine(argc, argv, envp, DemoMain); }
