// Cells of the top rows written through the video BIOS, at whole-screen
// positions, without the console's wrapping or scrolling.
#pragma once
#include <cstdint>

// 1-based column and row of the BIOS cursor of page 0.
uint8_t BarCursorColumn();
uint8_t BarCursorRow();
// One glyph at the cursor (control codes too), the cursor left where it is.
void DrawBarGlyph(uint8_t ch, uint8_t attr);
// count blanks from the cursor on, the cursor left where it is.
void BlankBarCells(uint16_t count, uint8_t attr);
