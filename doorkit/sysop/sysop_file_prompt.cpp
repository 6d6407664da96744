// Alt-T: the sysop names a file on the bar and both sides are shown it.
#include <string>

#include "console/bios_screen.h"
#include "console/file_exists.h"
#include "console/format.h"
#include "doorkit/display/display_file.h"
#include "doorkit/input/key_input.h"
#include "doorkit/output/cursor_state.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/sysop/bar_cells.h"
#include "doorkit/sysop/status_bar.h"
#include "doorkit/sysop/sysop_keys.h"
#include "pc/crt/console.h"

namespace {

constexpr uint8_t kNameCapacity = 76;
constexpr char kDot = '\xFA';
constexpr char kRule = '\xC4';
constexpr uint8_t kFieldColumn = 3;
constexpr uint8_t kFieldRow = 2;
constexpr uint8_t kFirstNameByte = 0x20;
constexpr uint8_t kLastNameByte = 0x9A;

// The name typed on the local keyboard, read from the BIOS: the caller's
// line and the key wait's watches are left alone meanwhile.
PString ReadFileName() {
  PString name;
  uint8_t column = kFieldColumn;
  for (;;) {
    uint8_t ch = pc::ConsoleReadKey();
    if (ch == kKeyEnter) return name;
    if (ch == kKeyEsc) return PString();
    if (ch == 0) {
      // An extended key is no part of a name: its scan code is dropped too.
      pc::ConsoleReadKey();
    } else if (ch == kKeyBackspace) {
      if (name.empty()) continue;
      name.Truncate(name.size() - 1);
      BiosGotoXY(--column, kFieldRow);
      DrawBarGlyph(static_cast<uint8_t>(kDot), pc::consoleAttr);
    } else if (ch >= kFirstNameByte && ch <= kLastNameByte && name.size() < kNameCapacity) {
      name.push_back(static_cast<char>(ch));
      DrawBarGlyph(ch, pc::consoleAttr);
      BiosGotoXY(++column, kFieldRow);
    }
  }
}

}  // namespace

void TypeFilePrompt() {
  DrawBar(" " + CentreText(PString("[ ^Enter path + filename to display or Esc to quit^ ]"),
                           kBarColumns, kRule),
          " [^" + PadRight(PString(std::string_view(&kDot, 1)), kNameCapacity, kDot) + "^]");
  SaveCursorState();
  pc::consoleAttr = BarAttribute(DoorSession.statusBarHighlight, DoorSession.statusBarBackground);
  BiosGotoXY(kFieldColumn, kFieldRow);
  PString name = ReadFileName();
  RestoreCursorState();
  ShowBarPage(DoorSession.statusBarPage);
  if (name.empty() || !FileExists(name)) return;
  NewLine();
  DisplayFile(name, true);
}
