#include "host/screen_painter.h"

#include <algorithm>

#include "host/cp437.h"

namespace host {

namespace {

constexpr uint8_t kForegroundMask = 0x0F;
constexpr uint8_t kBackgroundMask = 0x07;
constexpr int kBackgroundShift = 4;
constexpr uint8_t kIntensityBit = 0x08;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kBrightBackground = 0x08;
// Monochrome attributes: 00h (and 08h, 80h, 88h) hide the text, 70h is
// reverse video, foreground 1 underlines.
constexpr uint8_t kMonoColourBits = 0x77;
constexpr uint8_t kMonoHidden = 0x00;
constexpr uint8_t kMonoReverse = 0x70;
constexpr uint8_t kMonoUnderline = 0x01;
constexpr uint8_t kMonoForeground = 0x07;

constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kSgrBrightBackground = 100;
constexpr int kSgrWhite = 7;
constexpr int kSgrBlack = 0;

// PC colour order (blue, green, cyan, red...) to the terminal's (red,
// green, yellow, blue...).
constexpr int kPcToTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Cursor styles (DECSCUSR): the PC cursor blinks.
constexpr char kCursorBlinkingBlock[] = "\x1b[1 q";
constexpr char kCursorBlinkingUnderline[] = "\x1b[3 q";
constexpr char kCursorHide[] = "\x1b[?25l";
constexpr char kCursorShow[] = "\x1b[?25h";
constexpr char kClearScreen[] = "\x1b[0m\x1b[2J";
constexpr char kReverseVideo[] = "\x1b[0;7m";

void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

std::string ClipNotice(const ScreenSnapshot& screen, TerminalSize size) {
  std::string text = " Screen " + std::to_string(screen.geometry.columns) + "x" +
                     std::to_string(screen.geometry.rows) + " clipped to this " +
                     std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                     " terminal: enlarge it to see all ";
  if (int(text.size()) > size.columns) text.resize(size_t(size.columns));
  return text;
}

bool SameLook(const ScreenGeometry& a, const ScreenGeometry& b) {
  return a.textMode == b.textMode && a.monochrome == b.monochrome &&
         a.blinkEnabled == b.blinkEnabled && a.columns == b.columns && a.rows == b.rows;
}

// Moves the terminal's cursor right along its row by writing again the
// cells it passes, when they are in the colour the terminal writes in and
// that is shorter than positioning it (a blank typed into a blank field).
bool RewriteUpTo(PainterState& state, const ScreenSnapshot& screen, int row, int column,
                 std::string& out) {
  if (state.row != row || state.column < 0 || state.column >= column) return false;
  std::string glyphs;
  std::string move;
  MoveTo(move, row, column);
  for (int c = state.column; c < column; ++c) {
    uint16_t cell = screen.cells[size_t(row * screen.geometry.columns + c)];
    if (CellAttr(cell) != state.attr) return false;
    glyphs += Cp437GlyphUtf8(CellChar(cell));
    if (glyphs.size() >= move.size()) return false;
  }
  out += glyphs;
  state.column = column;
  return true;
}

void PaintCursor(PainterState& state, const ScreenSnapshot& screen, int visibleRows,
                 int visibleColumns, std::string& out) {
  const ScreenGeometry& g = screen.geometry;
  bool show = g.cursorVisible && g.cursorRow < visibleRows && g.cursorColumn < visibleColumns;
  if (!show) {
    if (state.cursorShown) out += kCursorHide;
    state.cursorShown = false;
    return;
  }
  if (!state.shapeSent || state.cursorShape != g.cursorShape) {
    out += g.cursorShape == CursorShape::kBlock ? kCursorBlinkingBlock : kCursorBlinkingUnderline;
    state.cursorShape = g.cursorShape;
    state.shapeSent = true;
  }
  if ((state.row != g.cursorRow || state.column != g.cursorColumn) &&
      !RewriteUpTo(state, screen, g.cursorRow, g.cursorColumn, out)) {
    MoveTo(out, g.cursorRow, g.cursorColumn);
    state.row = g.cursorRow;
    state.column = g.cursorColumn;
  }
  if (!state.cursorShown) out += kCursorShow;
  state.cursorShown = true;
}

}  // namespace

std::string SgrForAttribute(uint8_t attr, bool monochrome, bool blinkEnabled) {
  int foreground, background;
  bool brightForeground, brightBackground = false, underline = false;
  if (monochrome) {
    uint8_t colours = attr & kMonoColourBits;
    brightForeground = (attr & kIntensityBit) != 0;
    if (colours == kMonoHidden) {
      foreground = background = kSgrBlack;
      brightForeground = false;
    } else if (colours == kMonoReverse) {
      foreground = kSgrBlack;
      background = kSgrWhite;
      brightForeground = false;
    } else {
      foreground = kSgrWhite;
      background = kSgrBlack;
      underline = (attr & kMonoForeground) == kMonoUnderline;
    }
  } else {
    uint8_t fg = attr & kForegroundMask;
    uint8_t bg = (attr >> kBackgroundShift) & kBackgroundMask;
    if (!blinkEnabled && (attr & kBlinkBit)) bg |= kBrightBackground;
    foreground = kPcToTerminalColour[fg & kBackgroundMask];
    brightForeground = (fg & kIntensityBit) != 0;
    background = kPcToTerminalColour[bg & kBackgroundMask];
    brightBackground = (bg & kBrightBackground) != 0;
  }
  std::string sgr = "\x1b[0;";
  sgr += std::to_string((brightForeground ? kSgrBrightForeground : kSgrForeground) + foreground);
  sgr += ';';
  sgr += std::to_string((brightBackground ? kSgrBrightBackground : kSgrBackground) + background);
  if (underline) sgr += ";4";
  if (blinkEnabled && (attr & kBlinkBit)) sgr += ";5";
  sgr += 'm';
  return sgr;
}

void InvalidatePainter(PainterState& state) {
  state.painted = false;
  state.attr = -1;
  state.row = state.column = -1;
  state.shapeSent = false;
}

std::string PaintScreen(PainterState& state, const ScreenSnapshot& screen, TerminalSize size) {
  const ScreenGeometry& g = screen.geometry;
  std::string out;
  bool full = !state.painted || !(state.size == size) || !SameLook(state.shown.geometry, g);
  bool clipped = size.rows < g.rows || size.columns < g.columns;
  int visibleRows = std::min(g.rows, clipped ? size.rows - 1 : size.rows);
  int visibleColumns = std::min(g.columns, size.columns);
  if (full) {
    // Nothing is known of the terminal's cursor either: hidden until placed.
    out += kCursorHide;
    state.cursorShown = false;
    out += kClearScreen;
    state.attr = -1;
    state.row = state.column = -1;
    if (clipped && size.rows > 0) {
      MoveTo(out, size.rows - 1, 0);
      out += kReverseVideo;
      out += ClipNotice(screen, size);
      state.row = state.column = -1;
    }
  }
  std::string cells;
  bool jumped = false;  // the cells are not one run from where the cursor stands
  for (int r = 0; r < visibleRows; ++r) {
    for (int c = 0; c < visibleColumns; ++c) {
      size_t index = size_t(r * g.columns + c);
      uint16_t cell = screen.cells[index];
      if (!full && state.shown.cells[index] == cell) continue;
      if (state.row != r || state.column != c) {
        MoveTo(cells, r, c);
        jumped = true;
      }
      uint8_t attr = CellAttr(cell);
      if (state.attr != attr) {
        cells += SgrForAttribute(attr, g.monochrome, g.blinkEnabled);
        state.attr = attr;
      }
      cells += Cp437GlyphUtf8(CellChar(cell));
      state.row = r;
      // At the terminal's last column the cursor stays put (autowrap is off).
      state.column = c + 1 < size.columns ? c + 1 : -1;
    }
  }
  if (jumped && state.cursorShown) {
    // No cursor flickering across the screen while cells are drawn. Cells
    // written on from where it stands (a key typed in a field) only move it
    // on, as the terminal's own echo would.
    out += kCursorHide;
    state.cursorShown = false;
  }
  out += cells;
  PaintCursor(state, screen, visibleRows, visibleColumns, out);
  state.shown = screen;
  state.size = size;
  state.painted = true;
  return out;
}

}  // namespace host
