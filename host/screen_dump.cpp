#include "host/screen_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "host/cp437.h"
#include "host/screen_snapshot.h"

namespace host {

namespace {

constexpr size_t kMaxPathBytes = 4096;
constexpr char kAttrSuffix[] = ".attr";
constexpr size_t kMaxUtf8PerCell = 3;
constexpr size_t kRowBufferBytes = kMaxScreenColumns * kMaxUtf8PerCell + 1;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr mode_t kDumpFileMode = 0644;

char g_textPath[kMaxPathBytes];
char g_attrPath[kMaxPathBytes];

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// One file, row by row; `attributes` chooses which of the two.
bool WriteDumpFile(const char* path, const ScreenGeometry& g, bool attributes) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kDumpFileMode);
  if (fd < 0) return false;
  bool ok = true;
  char row[kRowBufferBytes];
  for (int r = 0; r < g.rows && ok; ++r) {
    size_t used = 0;
    for (int c = 0; c < g.columns; ++c) {
      uint16_t cell = ScreenCellAt(g, r, c);
      if (attributes) {
        row[used++] = kHexDigits[CellAttr(cell) >> 4];
        row[used++] = kHexDigits[CellAttr(cell) & 0x0F];
      } else {
        std::string_view glyph = Cp437GlyphUtf8(CellChar(cell));
        memcpy(row + used, glyph.data(), glyph.size());
        used += glyph.size();
      }
    }
    row[used++] = '\n';
    ok = WriteAll(fd, row, used);
  }
  return close(fd) == 0 && ok;
}

}  // namespace

void SetScreenDumpPath(const std::string& path) {
  g_textPath[0] = g_attrPath[0] = '\0';
  if (path.empty() || path.size() + sizeof(kAttrSuffix) > kMaxPathBytes) return;
  memcpy(g_textPath, path.c_str(), path.size() + 1);
  memcpy(g_attrPath, path.c_str(), path.size());
  memcpy(g_attrPath + path.size(), kAttrSuffix, sizeof(kAttrSuffix));
  Cp437GlyphUtf8(0);  // builds the glyph table now, not in a signal handler
}

bool WriteScreenDump() {
  if (g_textPath[0] == '\0') return false;
  ScreenGeometry g = ReadScreenGeometry();
  bool text = WriteDumpFile(g_textPath, g, false);
  bool attr = WriteDumpFile(g_attrPath, g, true);
  return text && attr;
}

}  // namespace host
