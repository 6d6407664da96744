#include "doorkit/sysop/status_bar.h"

#include <algorithm>

#include "console/bios_screen.h"
#include "doorkit/output/cursor_state.h"
#include "doorkit/session.h"
#include "doorkit/sysop/bar_cells.h"
#include "doorkit/sysop/bar_pages.h"
#include "pc/crt/console.h"

bool barHighlightOn = false;

namespace {

constexpr uint8_t kBlinkFrom = 16;
constexpr uint8_t kForegroundMask = 0x0F;
constexpr uint8_t kBackgroundMask = 0x07;
constexpr int kBackgroundShift = 4;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kFirstWindowRow = kBarRows + 1;

// The monochrome display's colours: on a light grey background only blink
// survives; otherwise the background goes black and the text is brightened
// so it stays readable.
constexpr uint8_t kMonoGreyBackground = 7;
constexpr uint8_t kMonoBlinkBlack = 0x80;
constexpr uint8_t kMonoBlack = 0;
constexpr uint8_t kMonoLastDim = 6;  // black to brown become light grey
constexpr uint8_t kMonoGrey = 7;
constexpr uint8_t kMonoFirstBright = 8;  // dark grey to yellow become white
constexpr uint8_t kMonoLastBright = 14;
constexpr uint8_t kMonoWhite = 15;

uint8_t MonochromeForeground(uint8_t f) {
  uint8_t blink = f & kBlinkBit;
  uint8_t colour = f & static_cast<uint8_t>(~kBlinkBit);
  if (colour <= kMonoLastDim) return blink | kMonoGrey;
  if (colour >= kMonoFirstBright && colour <= kMonoLastBright) return blink | kMonoWhite;
  return f;
}

void SetBarColours(uint8_t foreground, uint8_t background) {
  pc::consoleAttr = BarAttribute(foreground, background);
}

void SetBarForeground(uint8_t foreground) {
  uint8_t background = static_cast<uint8_t>(pc::consoleAttr >> kBackgroundShift) & kBackgroundMask;
  SetBarColours(foreground, background);
}

void BarWindow() {
  pc::SetConsoleWindow(1, kFirstWindowRow, pc::ScreenColumns(), pc::ScreenRows());
}

}  // namespace

uint8_t BarAttribute(uint8_t foreground, uint8_t background) {
  uint8_t attr = static_cast<uint8_t>((background & kBackgroundMask) << kBackgroundShift);
  attr |= foreground & kForegroundMask;
  if (foreground >= kBlinkFrom) attr |= kBlinkBit;
  return attr;
}

void WriteBarLine(const PString& text) {
  uint8_t column = BarCursorColumn();
  uint8_t row = BarCursorRow();
  for (char c : text) {
    if (c == kBarHighlightMark) {
      barHighlightOn = !barHighlightOn;
      SetBarForeground(barHighlightOn ? DoorSession.statusBarHighlight
                                      : DoorSession.statusBarColour);
      continue;
    }
    if (column > kBarColumns) continue;
    DrawBarGlyph(static_cast<uint8_t>(c), pc::consoleAttr);
    BiosGotoXY(++column, row);
  }
  if (column <= kBarColumns) BlankBarCells(kBarColumns - column + 1, pc::consoleAttr);
}

void DrawBar(const PString& line1, const PString& line2) {
  SaveCursorState();
  HideCursor();
  SetBarColours(DoorSession.statusBarColour, DoorSession.statusBarBackground);
  BiosGotoXY(1, 1);
  WriteBarLine(line1);
  BiosGotoXY(1, 2);
  WriteBarLine(line2);
  if (!DoorSession.statusBarShown) {
    BarWindow();
    // The same screen row, one window row higher up by two; a cursor that
    // stood on the bar's rows goes to the window's first row.
    DoorSession.savedRow = static_cast<uint8_t>(std::max(DoorSession.savedRow - kBarRows, 1));
  }
  DoorSession.statusBarShown = true;
  RestoreCursorState();
  RestoreCursor();
}

void RemoveBar() {
  if (!DoorSession.statusBarShown) return;
  SaveCursorState();
  HideCursor();
  pc::SetConsoleWindow(1, 1, pc::ScreenColumns(), pc::ScreenRows());
  for (uint8_t row = 1; row <= kBarRows; ++row) {
    BiosGotoXY(1, row);
    pc::ClearToEndOfLine();
  }
  DoorSession.savedRow = static_cast<uint8_t>(DoorSession.savedRow + kBarRows);
  DoorSession.statusBarShown = false;
  RestoreCursorState();
  RestoreCursor();
}

void DrawBarField(uint8_t foreground, uint8_t background, uint8_t column, uint8_t row,
                  const PString& text) {
  if (row < 1 || row > kBarRows || column < 1 || column > kBarColumns) return;
  if (DoorSession.monochrome) {
    if (background == kMonoGreyBackground) {
      foreground = foreground > kMonoBlinkBlack ? kMonoBlinkBlack : kMonoBlack;
    } else {
      background = kMonoBlack;
      foreground = MonochromeForeground(foreground);
    }
  }
  SaveCursorState();
  HideCursor();
  SetBarColours(foreground, background);
  for (char c : text) {
    if (column > kBarColumns) break;
    BiosGotoXY(column++, row);
    DrawBarGlyph(static_cast<uint8_t>(c), pc::consoleAttr);
  }
  RestoreCursorState();
  RestoreCursor();
}

void ShowBarPage(uint8_t page) {
  if (page == kRemoveBarPage) {
    RemoveBar();
    return;
  }
  if (page < 1 || page > kBarPageCount) return;
  BarPageLines lines = BuildBarPage(page);
  DrawBar(lines.line1, lines.line2);
  DrawBarMarks(page);
  DoorSession.statusBarPage = page;
}
