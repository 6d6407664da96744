// The screen and keyboard through the BIOS, in whole-screen coordinates:
// the status bar lives outside the console window and is reached this way.
#pragma once
#include <cstdint>

// Video BIOS set cursor position on page 0; x and y 1-based.
void BiosGotoXY(uint8_t x, uint8_t y);

// "B" full block, "H" lower half, "U" underline, "N" hidden, in either
// case; any other letter does nothing.
void SetCursorShape(char shape);
void HideCursor();
// Back to the last shape set other than hidden (the underline at first).
void RestoreCursor();
// The last shape set other than "N".
extern char savedCursorShape;

// Either shift key is held (BIOS keyboard flags at 0040:0017).
bool ShiftKeyDown();
