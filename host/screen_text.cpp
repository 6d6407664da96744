#include "host/screen_text.h"

#include "host/cp437.h"
#include "host/screen_painter.h"

namespace host {

namespace {

constexpr uint8_t kBackgroundBits = 0x70;
constexpr char kResetAttributes[] = "\x1b[0m";

bool ShowsSomething(uint16_t cell) {
  uint8_t ch = CellChar(cell);
  bool blank = ch == ' ' || ch == 0 || ch == 0xFF;
  return !blank || (CellAttr(cell) & kBackgroundBits) != 0;
}

}  // namespace

std::string ScreenAsText(const ScreenSnapshot& screen) {
  const ScreenGeometry& g = screen.geometry;
  auto cell = [&](int r, int c) { return screen.cells[size_t(r * g.columns + c)]; };
  auto lineEnd = [&](int r) {
    int end = g.columns;
    while (end > 0 && !ShowsSomething(cell(r, end - 1))) --end;
    return end;
  };
  int lastRow = g.rows;
  while (lastRow > 0 && lineEnd(lastRow - 1) == 0) --lastRow;
  std::string out;
  for (int r = 0; r < lastRow; ++r) {
    int end = lineEnd(r);
    int attr = -1;
    for (int c = 0; c < end; ++c) {
      uint8_t a = CellAttr(cell(r, c));
      if (a != attr) out += SgrForAttribute(a, g.monochrome, g.blinkEnabled);
      attr = a;
      out += Cp437GlyphUtf8(CellChar(cell(r, c)));
    }
    if (end > 0) out += kResetAttributes;
    out += '\n';
  }
  return out;
}

}  // namespace host
