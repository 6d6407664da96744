// The console runtime: one text window on the local screen with a cursor and
// a current attribute, writing into video memory directly, or through the
// video BIOS when switched so. Positions are window-relative and 1-based.
#pragma once
#include <cstdint>
#include <string_view>

namespace pc {

// The attribute new text is written in (PC layout: blink, background,
// intensity, foreground).
extern uint8_t consoleAttr;
// false: direct video memory writes; true: through int 10h.
extern bool consoleViaBios;

struct ConsoleWindow {
  uint8_t left, top, right, bottom;  // whole-screen coordinates, 1-based
};

// Start-up: finds the current video mode, makes the window the whole screen,
// takes consoleAttr from the cell under the BIOS cursor, hooks the break
// interrupt (1Bh) and the fast console output (29h) on this console. The
// cursor is the BIOS cursor of page 0 throughout: a move through int 10h
// shows at once in CursorColumn and CursorRow, and writing starts there even
// outside the window (wrapping and scrolling stay inside the window).
void InitConsoleRuntime();

// Sets the window (whole-screen coordinates) and homes the cursor in it. An
// impossible window is ignored.
void SetConsoleWindow(int left, int top, int right, int bottom);
ConsoleWindow GetConsoleWindow();

// A position outside the window is ignored and the cursor stays.
void ConsoleGoto(int x, int y);
int CursorColumn();
int CursorRow();

// Fills the window with blanks in consoleAttr; cursor to its top-left.
void ClearConsoleWindow();
// Blanks in consoleAttr from the cursor to the window's right edge.
void ClearToEndOfLine();

// One byte: bell beeps, backspace moves left without erasing (not past the
// left edge), CR to the left edge, LF down (scrolling the window up on its
// last row, the new row blank in consoleAttr), anything else is drawn as its
// code page 437 glyph and the cursor advances, wrapping and scrolling.
void ConsoleWriteChar(uint8_t ch);
void ConsoleWrite(std::string_view bytes);

// The screen as the BIOS reports it.
int ScreenColumns();
int ScreenRows();
// Video mode as the BIOS data area holds it (3 colour text, 7 monochrome).
uint8_t CurrentVideoMode();
// Switches to text mode 3 or 7; kFont8x8 added gives 43 rows on EGA and 50
// on VGA. The window becomes the whole screen.
constexpr int kFont8x8 = 0x100;
void SetTextMode(int mode);

// The keyboard through int 16h (functions 01h and 00h, so a grey key's E0h
// reads as 0). The 0000h word Ctrl-Break leaves in the buffer is no key.
bool ConsoleKeyPressed();
// A key, waiting for one; an extended key comes as 0 and then its scan code
// on the next call.
uint8_t ConsoleReadKey();

// Ctrl-Break was pressed and the break check has not yet acted on it. The
// check runs at the console's next operation (a write, a cursor move, a
// clear, a key test or read): it empties the keyboard buffer and calls
// consoleBreakAction.
extern bool consoleCheckBreak;
// What the break check does after that; the language runtime makes it end
// the program with error level 255. Default: nothing.
extern void (*consoleBreakAction)();

}  // namespace pc
