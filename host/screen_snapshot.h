// The machine's text screen as the BIOS data area and video memory hold it:
// what the sysop's terminal and the screen dump show. Reading it changes
// nothing in the machine and counts as no poll.
#pragma once
#include <cstdint>
#include <vector>

namespace host {

enum class CursorShape { kUnderline, kBlock };

// Where the screen is and how it is drawn. Reading it allocates nothing, so
// a signal handler may use it.
struct ScreenGeometry {
  bool textMode = true;
  bool monochrome = false;   // mode 7: attributes are underline, intensity, reverse
  bool blinkEnabled = true;  // attribute bit 7 blinks (else a bright background)
  int columns = 80;
  int rows = 25;
  uint32_t pageLinear = 0;  // linear address of the active page's first cell
  int cursorRow = 0;        // 0-based
  int cursorColumn = 0;
  bool cursorVisible = true;
  CursorShape cursorShape = CursorShape::kUnderline;
};

constexpr int kMaxScreenColumns = 132;
constexpr int kMaxScreenRows = 60;

ScreenGeometry ReadScreenGeometry();
// A cell: character low, attribute high. Inside the geometry's screen.
uint16_t ScreenCellAt(const ScreenGeometry& geometry, int row, int column);

struct ScreenSnapshot {
  ScreenGeometry geometry;
  std::vector<uint16_t> cells;  // rows x columns
};

ScreenSnapshot ReadScreen();

inline uint8_t CellChar(uint16_t cell) { return uint8_t(cell & 0xFF); }
inline uint8_t CellAttr(uint16_t cell) { return uint8_t(cell >> 8); }

}  // namespace host
