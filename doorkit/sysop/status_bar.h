// The sysop's status bar on the top two rows of the local screen. It is
// local only: nothing of it goes to the caller. While it is shown the console
// window is screen rows 3 to the last, so the door's text scrolls beneath it.
//
// Colours everywhere on the bar: a foreground of 16 or more is its low four
// bits with blinking on; a background uses only its low three bits.
#pragma once
#include <cstdint>

#include "base/pstring.h"

constexpr uint8_t kBarRows = 2;
constexpr uint8_t kBarColumns = 80;
constexpr uint8_t kBarPageCount = 9;
// The page number that removes the bar.
constexpr uint8_t kRemoveBarPage = 10;
// "^" in a bar line switches between the bar colour and its highlight.
constexpr char kBarHighlightMark = '^';

// Flipped by every "^" of every bar line; starts off.
extern bool barHighlightOn;

// 1 to 9 draws page n and remembers it; 10 removes the bar and keeps the
// page number; anything else does nothing.
void ShowBarPage(uint8_t page);
// Draws the two rows (overwriting whatever is there) and, the first time,
// narrows the window to the rows below the bar. The cursor keeps its place on
// the screen; one that stood on the bar's rows goes to the window's first
// row, in the same column.
void DrawBar(const PString& line1, const PString& line2);
// Clears both rows in the attribute in force and gives the window the whole
// screen again. Nothing when the bar is hidden.
void RemoveBar();
// Writes text at column, row (1 or 2) of the bar in the given colours, the
// cursor and colour left as they were; a position off the bar does nothing.
// On a monochrome screen the colours are brought to ones it can show.
void DrawBarField(uint8_t foreground, uint8_t background, uint8_t column, uint8_t row,
                  const PString& text);
// One bar line from the cursor on: "^" switches the colour, every other byte
// is drawn as its glyph, the rest of the row is cleared. Never past column 80.
void WriteBarLine(const PString& text);

// An EGA or VGA answers the video BIOS's get-EGA-information call.
bool IsEgaOrBetter();
// 25 lines, or 43/50 lines on EGA/VGA; the attribute, the bar and the window
// are kept right across the switch.
void ToggleScreenLines();

// The attribute the bar's colour rule makes of a foreground and background.
uint8_t BarAttribute(uint8_t foreground, uint8_t background);
