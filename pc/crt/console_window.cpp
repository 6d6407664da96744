// The window, the cursor inside it, the screen's size and text modes.
#include "pc/crt/console_window.h"

#include "pc/bios/video.h"
#include "pc/core/interrupts.h"
#include "pc/crt/console.h"
#include "pc/crt/console_break.h"
#include "pc/crt/console_screen.h"

namespace pc {

namespace {

constexpr uint8_t kInterruptVideo = 0x10;
constexpr uint8_t kInterruptFastOutput = 0x29;
constexpr uint8_t kSetMode = 0x00;
constexpr uint16_t kLoadFont8x8 = 0x1112;
constexpr uint16_t kModeMask = 0x00FF;

// Edges are 1-based and inclusive. This is the window as last set; code that draws takes it
// through CurrentWindow, which fits it to the screen.
ConsoleWindow g_window{1, 1, 80, 25};

void WholeScreen() {
  g_window = ConsoleWindow{1, 1, uint8_t(ScreenColumns()), uint8_t(ScreenRows())};
}

// Runs inside int 29h, so it leaves out the break check, whose action belongs outside any
// interrupt.
void FastOutput(Regs& r) {
  char c = char(r.al());
  WriteConsoleBytes(std::string_view(&c, 1));
}

}  // namespace

ConsoleWindow CurrentWindow() {
  // A mode set behind the console's back may have made the screen smaller
  // than the window.
  ConsoleWindow w = g_window;
  // The right and bottom edges are cut first, since left and top are then held to them. A window
  // over columns 60 to 80 on a 40-column screen becomes the single column 40. The copy is changed
  // and g_window is not, so a larger mode brings the full window back.
  int columns = ScreenColumns(), rows = ScreenRows();
  if (w.right > columns) w.right = uint8_t(columns);
  if (w.bottom > rows) w.bottom = uint8_t(rows);
  if (w.left > w.right) w.left = w.right;
  if (w.top > w.bottom) w.top = w.bottom;
  return w;
}

void InitConsoleRuntime() {
  WholeScreen();
  // Output goes on in the colours already on the screen at the cursor.
  consoleAttr = ConsoleAttrAt(ReadConsoleCursor());
  DropPendingScanCode();
  HookConsoleBreak();
  SetVector(kInterruptFastOutput, AllocateNativeStub(FastOutput, "console fast output"));
}

void SetConsoleWindow(int left, int top, int right, int bottom) {
  CheckConsoleBreak();
  // A window that does not fit is ignored, leaving window and cursor as they were. The test also
  // comes before the edges are narrowed to bytes.
  if (left < 1 || top < 1 || left > right || top > bottom || right > ScreenColumns() ||
      bottom > ScreenRows()) {
    return;
  }
  g_window = ConsoleWindow{uint8_t(left), uint8_t(top), uint8_t(right), uint8_t(bottom)};
  SetConsoleCursor(ScreenPos{top - 1, left - 1});
}

ConsoleWindow GetConsoleWindow() { return g_window; }

void ConsoleGoto(int x, int y) {
  CheckConsoleBreak();
  ConsoleWindow w = CurrentWindow();
  if (x < 1 || y < 1 || x > w.right - w.left + 1 || y > w.bottom - w.top + 1) return;
  // x and y count from 1 inside the window: with w.left 11, x 5 is screen column 11 - 1 + 5 - 1 =
  // 14, counted from 0. CursorColumn and CursorRow do the reverse.
  SetConsoleCursor(ScreenPos{w.top - 1 + y - 1, w.left - 1 + x - 1});
}

int CursorColumn() { return ReadConsoleCursor().column - (CurrentWindow().left - 1) + 1; }
int CursorRow() { return ReadConsoleCursor().row - (CurrentWindow().top - 1) + 1; }

int ScreenColumns() { return TextColumns(); }
int ScreenRows() { return TextRows(); }
uint8_t CurrentVideoMode() { return VideoMode(); }

void SetTextMode(int mode) {
  CheckConsoleBreak();
  Regs r;
  // The mask keeps flags above the low byte out of AH, which must hold the service number. The
  // font flag is tested on the unmasked mode below.
  r.ax = uint16_t(kSetMode << 8 | (mode & kModeMask));
  CallInterrupt(kInterruptVideo, r);
  if (mode & kFont8x8) {
    Regs f;
    f.ax = kLoadFont8x8;
    CallInterrupt(kInterruptVideo, f);
  }
  // Comes last so that the window takes the size left by both the mode and the font.
  WholeScreen();
}

}  // namespace pc
