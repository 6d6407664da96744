#include "host/screen_snapshot.h"

#include "pc/bios/bios_data.h"
#include "pc/core/machine.h"

namespace host {

namespace {

constexpr uint8_t kModeText80 = 0x03;
constexpr uint8_t kModeMonoText = 0x07;
constexpr int kStandardColumns = 80;
constexpr int kStandardRows = 25;
// The text window of video memory: 32K at B800:0000 (B000:0000 for mode 7).
constexpr uint32_t kTextWindowMask = 0x7FFF;
constexpr uint8_t kModeControlBlink = 0x20;
constexpr uint8_t kCursorStartHidden = 0x20;
constexpr uint8_t kCursorLineMask = 0x1F;
// Cursor lines are given for an 8-line cell unless they reach past it.
constexpr int kCgaCellLines = 8;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kNormalAttr = 0x07;

bool IsTextMode(uint8_t mode) { return mode <= kModeText80 || mode == kModeMonoText; }

CursorShape ShapeFor(uint8_t start, uint8_t end, uint8_t charHeight) {
  int cellLines = end < kCgaCellLines ? kCgaCellLines : (charHeight > end ? charHeight : end + 1);
  // A cursor from start to end; one that wraps (start below end) shows as a block.
  int covered = start <= end ? end - start + 1 : cellLines;
  return covered * 2 >= cellLines ? CursorShape::kBlock : CursorShape::kUnderline;
}

}  // namespace

ScreenGeometry ReadScreenGeometry() {
  using namespace pc;
  const MachineConfig& config = TheMachine().config;
  bool egaOrVga = config.video == VideoAdapter::kVga || config.video == VideoAdapter::kEga;
  ScreenGeometry g;
  uint8_t mode = BdaByte(kBdaVideoMode) & 0x7F;
  g.textMode = IsTextMode(mode);
  g.monochrome = mode == kModeMonoText;
  g.blinkEnabled = (BdaByte(kBdaModeControl) & kModeControlBlink) != 0;
  int columns = BdaWord(kBdaColumns);
  g.columns = columns >= 1 && columns <= kMaxScreenColumns ? columns : kStandardColumns;
  int rows = egaOrVga ? BdaByte(kBdaRowsMinusOne) + 1 : kStandardRows;
  g.rows = rows >= 1 && rows <= kMaxScreenRows ? rows : kStandardRows;
  uint8_t page = BdaByte(kBdaActivePage) % kVideoPages;
  uint16_t segment = g.monochrome ? kMonoTextSegment : kColourTextSegment;
  g.pageLinear = Linear(segment, uint16_t(BdaWord(kBdaPageStart) & kTextWindowMask));
  g.cursorColumn = BdaByte(uint16_t(kBdaCursorPositions + 2 * page));
  g.cursorRow = BdaByte(uint16_t(kBdaCursorPositions + 2 * page + 1));
  uint16_t type = BdaWord(kBdaCursorType);
  uint8_t start = uint8_t(type >> 8);
  uint8_t end = uint8_t(type & 0xFF);
  g.cursorVisible = g.textMode && !(start & kCursorStartHidden) && g.cursorRow < g.rows &&
                    g.cursorColumn < g.columns;
  g.cursorShape = ShapeFor(start & kCursorLineMask, end & kCursorLineMask,
                           egaOrVga ? BdaByte(kBdaCharHeight) : uint8_t(kCgaCellLines));
  return g;
}

uint16_t ScreenCellAt(const ScreenGeometry& g, int row, int column) {
  if (!g.textMode) return uint16_t(kNormalAttr << 8 | kBlank);
  uint32_t window = g.pageLinear & ~kTextWindowMask;
  uint32_t offset = ((g.pageLinear & kTextWindowMask) + uint32_t(row * g.columns + column) * 2);
  const uint8_t* cell = pc::MemoryAt(window + (offset & kTextWindowMask));
  const uint8_t* attr = pc::MemoryAt(window + ((offset + 1) & kTextWindowMask));
  return uint16_t(*cell | *attr << 8);
}

ScreenSnapshot ReadScreen() {
  ScreenSnapshot s;
  s.geometry = ReadScreenGeometry();
  s.cells.resize(size_t(s.geometry.rows * s.geometry.columns));
  for (int r = 0; r < s.geometry.rows; ++r) {
    for (int c = 0; c < s.geometry.columns; ++c) {
      s.cells[size_t(r * s.geometry.columns + c)] = ScreenCellAt(s.geometry, r, c);
    }
  }
  return s;
}

}  // namespace host
