// Writing to the console: characters at the BIOS cursor in consoleAttr,
// wrapping and scrolling inside the window.
#include "pc/crt/console.h"
#include "pc/crt/console_break.h"
#include "pc/crt/console_screen.h"
#include "pc/crt/console_window.h"

namespace pc {

uint8_t consoleAttr = 0x07;
bool consoleViaBios = false;

namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

// Moves p down one row and keeps the column. The window's edges are 1-based and p is 0-based, so
// with w.bottom 25 the last row is 24; moving to 25 scrolls the window by one and puts p back on
// 24.
void LineFeed(const ConsoleWindow& w, ScreenPos& p) {
  ++p.row;
  if (p.row > w.bottom - 1) {
    ScrollConsoleUp(1, consoleAttr, w.top - 1, w.left - 1, w.bottom - 1, w.right - 1);
    p.row = w.bottom - 1;
  }
}

void PutChar(uint8_t ch, ScreenPos& p, const ConsoleWindow& w, const DirectCells& direct) {
  switch (ch) {
    case kBell:
      ConsoleBell();
      return;
    case kBackspace:
      // Backspace moves the cursor without erasing, and stops at the window's left edge.
      if (p.column > w.left - 1) --p.column;
      return;
    case kCarriageReturn:
      p.column = w.left - 1;
      return;
    case kLineFeed:
      LineFeed(w, p);
      return;
    default:
      // Cells outside the page take the slower path, which keeps the pointer arithmetic within it.
      // Each cell is two bytes, character then attribute: row 2, column 5 of 80 columns lies at (2
      // * 80 + 5) * 2 = 330.
      if (direct.cells && p.row < direct.rows && p.column < direct.columns) {
        uint8_t* cell = direct.cells + (p.row * direct.columns + p.column) * 2;
        cell[0] = ch;
        cell[1] = consoleAttr;
      } else {
        DrawConsoleCell(p, ch, consoleAttr);
      }
      // The wrap comes right after the last column is filled, so a character in the window's
      // bottom right cell scrolls it at once.
      if (++p.column > w.right - 1) {
        p.column = w.left - 1;
        LineFeed(w, p);
      }
      return;
  }
}

}  // namespace

void WriteConsoleBytes(std::string_view bytes) {
  ScreenPos p = ReadConsoleCursor();
  // Nothing a character does moves the window.
  ConsoleWindow w = CurrentWindow();
  // The position is kept in p for the whole run and the BIOS cursor is set once at the end.
  DirectCells direct = DirectConsoleCells();
  for (char c : bytes) PutChar(uint8_t(c), p, w, direct);
  SetConsoleCursor(p);
}

void ConsoleWriteChar(uint8_t ch) {
  CheckConsoleBreak();
  char c = char(ch);
  WriteConsoleBytes(std::string_view(&c, 1));
}

void ConsoleWrite(std::string_view bytes) {
  CheckConsoleBreak();
  WriteConsoleBytes(bytes);
}

void ClearConsoleWindow() {
  CheckConsoleBreak();
  ConsoleWindow w = CurrentWindow();
  ScrollConsoleUp(0, consoleAttr, w.top - 1, w.left - 1, w.bottom - 1, w.right - 1);
  SetConsoleCursor(ScreenPos{w.top - 1, w.left - 1});
}

void ClearToEndOfLine() {
  CheckConsoleBreak();
  ScreenPos p = ReadConsoleCursor();
  // A cursor right of the window gives a span that ends before it starts, and nothing is blanked.
  BlankConsoleSpan(p.row, p.column, CurrentWindow().right - 1, consoleAttr);
}

}  // namespace pc
