// Paints the machine's screen on the sysop's terminal: code page 437 glyphs
// in UTF-8, the PC's sixteen colours as SGR colours (blink as blink), the
// cursor where the BIOS has it and in its shape. After the first paint only
// the cells that changed are sent. A terminal smaller than the screen shows
// its top-left part, and its last row says so.
#pragma once
#include <string>

#include "host/screen_snapshot.h"

namespace host {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

struct PainterState {
  bool painted = false;  // `shown` is on the terminal
  ScreenSnapshot shown;
  TerminalSize size;
  int attr = -1;  // the attribute the terminal writes in; -1 unknown
  // Where the terminal's cursor is after the last output; -1 unknown.
  int row = -1;
  int column = -1;
  bool cursorShown = false;
  CursorShape cursorShape = CursorShape::kUnderline;
  bool shapeSent = false;
};

// The bytes that bring the terminal from what it shows to `screen`. Empty
// when nothing changed.
std::string PaintScreen(PainterState& state, const ScreenSnapshot& screen, TerminalSize size);
// Forgets what the terminal shows, so that the next paint is a full one (the
// terminal was resized or came back from a suspension).
void InvalidatePainter(PainterState& state);

// The SGR sequence for a PC attribute.
std::string SgrForAttribute(uint8_t attr, bool monochrome, bool blinkEnabled);

}  // namespace host
