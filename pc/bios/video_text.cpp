// Cells, cursors and scrolling in text video memory.
#include <cstring>

#include "pc/bios/bios_data.h"
#include "pc/bios/speaker_ports.h"
#include "pc/bios/video.h"
#include "pc/bios/video_state.h"

namespace pc {

namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

uint8_t* CellAt(uint8_t page, int row, int column) {
  uint32_t offset = PageOffset(page) + uint32_t(row * TextColumns() + column) * 2;
  return MemoryAt(Linear(TextSegment(), 0) + offset);
}

bool Inside(int row, int column) {
  return row >= 0 && row < TextRows() && column >= 0 && column < TextColumns();
}

void MoveHardwareCursor(uint8_t page) {
  Crtc& c = Video().crtc;
  uint16_t position =
      uint16_t(PageOffset(page) / 2 + CursorRowOf(page) * TextColumns() + CursorColumnOf(page));
  c.regs[kCrtcCursorHigh] = uint8_t(position >> 8);
  c.regs[kCrtcCursorLow] = uint8_t(position & 0xFF);
}

// Rows and columns have been clamped to the screen by the caller.
void CopyRow(uint8_t page, int to, int from, int left, int right) {
  std::memmove(CellAt(page, to, left), CellAt(page, from, left), size_t(right - left + 1) * 2);
}

void BlankRow(uint8_t page, int row, int left, int right, uint8_t attr) {
  uint8_t* cell = CellAt(page, row, left);
  for (int col = left; col <= right; ++col, cell += 2) {
    cell[0] = kBlank;
    cell[1] = attr;
  }
}

// Clamps the rectangle to the screen; false when nothing is left of it.
bool ClampRectangle(int& top, int& left, int& bottom, int& right) {
  if (bottom >= TextRows()) bottom = TextRows() - 1;
  if (right >= TextColumns()) right = TextColumns() - 1;
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  return top <= bottom && left <= right;
}

}  // namespace

void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column) {
  if (page >= kVideoPages) return;
  SetBdaByte(uint16_t(kBdaCursorPositions + 2 * page), column);
  SetBdaByte(uint16_t(kBdaCursorPositions + 2 * page + 1), row);
  if (page == ActivePage()) MoveHardwareCursor(page);
}

uint8_t CursorRowOf(uint8_t page) {
  return page < kVideoPages ? BdaByte(uint16_t(kBdaCursorPositions + 2 * page + 1)) : 0;
}
uint8_t CursorColumnOf(uint8_t page) {
  return page < kVideoPages ? BdaByte(uint16_t(kBdaCursorPositions + 2 * page)) : 0;
}

uint16_t ReadCell(uint8_t page, int row, int column) {
  if (!Inside(row, column)) return 0;
  const uint8_t* cell = CellAt(page, row, column);
  return uint16_t(cell[1] << 8 | cell[0]);
}

void WriteCell(uint8_t page, int row, int column, uint8_t ch, uint8_t attr) {
  if (!Inside(row, column)) return;
  uint8_t* cell = CellAt(page, row, column);
  cell[0] = ch;
  cell[1] = attr;
}

void WriteCharOnly(uint8_t page, int row, int column, uint8_t ch) {
  if (!Inside(row, column)) return;
  CellAt(page, row, column)[0] = ch;
}

void ScrollUp(uint8_t page, int lines, uint8_t attr, int top, int left, int bottom, int right) {
  if (!ClampRectangle(top, left, bottom, right)) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  for (int row = top; row + lines <= bottom; ++row) CopyRow(page, row, row + lines, left, right);
  for (int row = bottom - lines + 1; row <= bottom; ++row) BlankRow(page, row, left, right, attr);
}

void ScrollDown(uint8_t page, int lines, uint8_t attr, int top, int left, int bottom, int right) {
  if (!ClampRectangle(top, left, bottom, right)) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  for (int row = bottom; row - lines >= top; --row) CopyRow(page, row, row - lines, left, right);
  for (int row = top; row < top + lines; ++row) BlankRow(page, row, left, right, attr);
}

void TeletypeChar(uint8_t ch) {
  uint8_t page = ActivePage();
  int row = CursorRowOf(page);
  int col = CursorColumnOf(page);
  int lastRow = TextRows() - 1;
  switch (ch) {
    case kBell:
      BiosBeep(kBellHz, kBellNs);
      return;
    case kBackspace:
      if (col > 0) --col;
      break;
    case kCarriageReturn:
      col = 0;
      break;
    case kLineFeed:
      ++row;
      break;
    default:
      WriteCharOnly(page, row, col, ch);
      if (++col >= TextColumns()) {
        col = 0;
        ++row;
      }
      break;
  }
  if (row > lastRow) {
    uint8_t attr = uint8_t(ReadCell(page, lastRow, col) >> 8);
    ScrollUp(page, 1, attr, 0, 0, lastRow, TextColumns() - 1);
    row = lastRow;
  }
  SetCursorPosition(page, uint8_t(row), uint8_t(col));
}

}  // namespace pc
