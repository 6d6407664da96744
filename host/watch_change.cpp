#include "host/watch_change.h"

#include <algorithm>

#include "host/watch_protocol.h"

namespace host {

namespace {

bool SameLayout(const ScreenGeometry& a, const ScreenGeometry& b) {
  return a.textMode == b.textMode && a.monochrome == b.monochrome && a.columns == b.columns &&
         a.rows == b.rows;
}

bool SameLook(const ScreenGeometry& a, const ScreenGeometry& b) {
  return a.blinkEnabled == b.blinkEnabled && a.cursorRow == b.cursorRow &&
         a.cursorColumn == b.cursorColumn && a.cursorVisible == b.cursorVisible &&
         a.cursorShape == b.cursorShape;
}

// Rows that differ between two screens of one layout: [first, last].
bool ChangedRows(const ScreenSnapshot& was, const ScreenSnapshot& now, int& first, int& last) {
  int columns = now.geometry.columns;
  first = -1;
  for (int r = 0; r < now.geometry.rows; ++r) {
    auto begin = now.cells.begin() + r * columns;
    if (std::equal(begin, begin + columns, was.cells.begin() + r * columns)) continue;
    if (first < 0) first = r;
    last = r;
  }
  return first >= 0;
}

}  // namespace

void EncodeScreenChange(const ScreenSnapshot* was, const ScreenSnapshot& now, std::string& out) {
  int first = 0, last = -1;
  if (!was || !SameLayout(was->geometry, now.geometry)) {
    EncodeWatchScreen(now, out);
  } else if (ChangedRows(*was, now, first, last)) {
    EncodeWatchRows(now, first, last - first + 1, out);
  } else if (!SameLook(was->geometry, now.geometry)) {
    EncodeWatchRows(now, 0, 0, out);
  }
}

bool ScreenDiffers(const ScreenSnapshot& was, const ScreenSnapshot& now) {
  return !SameLayout(was.geometry, now.geometry) || !SameLook(was.geometry, now.geometry) ||
         was.cells != now.cells;
}

}  // namespace host
