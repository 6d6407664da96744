// The console's two ways to the screen, chosen by consoleViaBios: straight
// into video memory (the cursor still set through the video BIOS, so the
// hardware cursor follows), or every cell through int 10h. Positions are
// 0-based whole-screen coordinates on page 0.
#pragma once
#include <cstdint>

namespace pc {

struct ScreenPos {
  int row, column;
};

ScreenPos ReadConsoleCursor();
void SetConsoleCursor(ScreenPos p);
void DrawConsoleCell(ScreenPos p, uint8_t ch, uint8_t attr);
// Blanks columns from..to of a row in attr.
void BlankConsoleSpan(int row, int fromColumn, int toColumn, uint8_t attr);
// Scrolls the rectangle up by lines (0: blanks it), new rows in attr.
void ScrollConsoleUp(int lines, uint8_t attr, int top, int left, int bottom, int right);
uint8_t ConsoleAttrAt(ScreenPos p);

// Page 0's cells for direct writing, looked up once for a run of characters;
// cells is null when the console writes through the video BIOS.
struct DirectCells {
  uint8_t* cells = nullptr;
  int rows = 0, columns = 0;
};
DirectCells DirectConsoleCells();
void ConsoleBell();

}  // namespace pc
