// A complete sequence: its parameters converted and its final character
// acted on.
#include "console/ansi_emulator.h"
#include "console/speaker.h"
#include "pc/crt/console.h"

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kFormFeed = 12;
// "J" and "K": 0 from the cursor on, 1 up to the cursor, 2 all.
constexpr int kEraseToEnd = 0;
constexpr int kEraseToCursor = 1;
constexpr int kEraseAll = 2;

// The parameter text as a number; the low 16 bits of up to five digits.
int16_t ParameterValue(std::string_view digits) {
  uint32_t value = 0;
  for (char digit : digits) value = value * 10 + static_cast<uint32_t>(digit - '0');
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Columns a to b of the cursor's row.
void ClearColumns(int a, int b) {
  pc::ConsoleGoto(a, pc::CursorRow());
  if (b == emuColumns) {
    pc::ClearToEndOfLine();
    return;
  }
  for (int column = a; column <= b; ++column) pc::ConsoleWriteChar(' ');
}

// An unknown final character: the sequence is shown, with a form feed and
// a bell still acted on.
void WriteOutSequence() {
  for (char ch : ansiEmulator.replayBuffer) {
    if (ch == kFormFeed) {
      pc::ClearConsoleWindow();
    } else if (ch == kBell) {
      LocalBeep();
    } else {
      pc::ConsoleWriteChar(static_cast<uint8_t>(ch));
    }
  }
}

void EraseInDisplay(int mode) {
  switch (mode) {
    case kEraseToEnd:
      ClearRegion(pc::CursorColumn(), pc::CursorRow(), emuColumns, emuRows);
      break;
    case kEraseToCursor:
      ClearRegion(1, 1, pc::CursorColumn(), pc::CursorRow());
      break;
    case kEraseAll:
      pc::ClearConsoleWindow();
      break;
    default:
      break;
  }
}

void EraseInLine(int mode) {
  int row = pc::CursorRow();
  switch (mode) {
    case kEraseToEnd:
      pc::ClearToEndOfLine();
      break;
    case kEraseToCursor:
      ClearRegion(1, row, pc::CursorColumn(), row);
      break;
    case kEraseAll:
      ClearRegion(1, row, emuColumns, row);
      break;
    default:
      break;
  }
}

}  // namespace

void ConvertParameters(uint8_t final) {
  AnsiEmulator& e = ansiEmulator;
  for (int i = 0; i < kAnsiParamCount; ++i) {
    if (e.paramText[i].empty()) {
      e.paramValue[i] = 1;
      e.paramDefaulted[i] = true;
    } else {
      e.paramValue[i] = ParameterValue(e.paramText[i].view());
    }
  }
  // An omitted erase parameter means all; a zero count moves one.
  if (e.paramDefaulted[0] && (final == 'J' || final == 'K')) e.paramValue[0] = kEraseAll;
  if (e.paramValue[0] == 0 && (final == 'A' || final == 'B' || final == 'C' || final == 'D')) {
    e.paramValue[0] = 1;
  }
}

void MoveTo(int x, int y) {
  // No upper clamp: a target past the window is ignored by the console.
  pc::ConsoleGoto(x < 1 ? 1 : x, y < 1 ? 1 : y);
}

void ExecuteSequence(uint8_t final) {
  ConvertParameters(final);
  AnsiEmulator& e = ansiEmulator;
  int p1 = e.paramValue[0];
  int p2 = e.paramValue[1];
  switch (final) {
    case 'H':  // cursor position: row p1, column p2
    case 'f':
      MoveTo(p2, p1);
      break;
    case 'A':  // cursor up
      MoveTo(pc::CursorColumn(), pc::CursorRow() - p1);
      break;
    case 'B':  // cursor down
      MoveTo(pc::CursorColumn(), pc::CursorRow() + p1);
      break;
    case 'C':  // cursor forward
      MoveTo(pc::CursorColumn() + p1, pc::CursorRow());
      break;
    case 'D':  // cursor back
      MoveTo(pc::CursorColumn() - p1, pc::CursorRow());
      break;
    case 'J':  // erase in display
      EraseInDisplay(p1);
      break;
    case 'K':  // erase in line
      EraseInLine(p1);
      break;
    case 'm':  // select graphic rendition
      SetRenditions();
      break;
    case 's':  // save cursor position
      e.savedCursorX = static_cast<uint8_t>(pc::CursorColumn());
      e.savedCursorY = static_cast<uint8_t>(pc::CursorRow());
      break;
    case 'u':  // restore cursor position
      pc::ConsoleGoto(e.savedCursorX, e.savedCursorY);
      break;
    case 'h':  // set and reset mode: the screen mode stays
    case 'l':
      break;
    default:
      WriteOutSequence();
      break;
  }
}

void ClearRegion(int x1, int y1, int x2, int y2) {
  int keptColumn = pc::CursorColumn();
  int keptRow = pc::CursorRow();
  pc::ConsoleGoto(x1, y1);
  if (y1 == y2) {
    ClearColumns(x1, x2);
  } else {
    ClearColumns(x1, emuColumns);
    for (int row = y1 + 1; row < y2; ++row) {
      pc::ConsoleGoto(1, row);
      ClearColumns(1, emuColumns);
    }
    pc::ConsoleGoto(1, y2);
    ClearColumns(1, x2);
  }
  pc::ConsoleGoto(keptColumn, keptRow);
}
