#include "host/watch_protocol.h"

#include <algorithm>

namespace host {

namespace {

constexpr uint8_t kGeometryFlagsKnown = kWatchGeometryTextMode | kWatchGeometryMonochrome |
                                        kWatchGeometryBlink | kWatchGeometryCursorVisible |
                                        kWatchGeometryBlockCursor;
constexpr size_t kRowsBandBytes = 2;  // first row, row count
constexpr size_t kCellBytes = 2;
constexpr size_t kMaxScreenPayload =
    kWatchGeometryBytes + size_t(kMaxScreenRows) * size_t(kMaxScreenColumns) * kCellBytes;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kShiftFlagsKnown = pc::kShiftFlagsHeldMask;

constexpr int kMaxCursorPlace = 255;

void WriteHeader(WatchMessageType type, size_t length, uint8_t* out) {
  out[0] = uint8_t(type);
  out[1] = uint8_t(length & 0xFF);
  out[2] = uint8_t(length >> 8);
}

void PutHeader(WatchMessageType type, size_t length, std::string& out) {
  uint8_t header[kWatchHeaderBytes];
  WriteHeader(type, length, header);
  out.append(reinterpret_cast<const char*>(header), sizeof header);
}

void WriteGeometry(const ScreenGeometry& g, uint8_t* out) {
  uint8_t flags = 0;
  if (g.textMode) flags |= kWatchGeometryTextMode;
  if (g.monochrome) flags |= kWatchGeometryMonochrome;
  if (g.blinkEnabled) flags |= kWatchGeometryBlink;
  if (g.cursorVisible) flags |= kWatchGeometryCursorVisible;
  if (g.cursorShape == CursorShape::kBlock) flags |= kWatchGeometryBlockCursor;
  out[0] = flags;
  out[1] = uint8_t(g.columns);
  out[2] = uint8_t(g.rows);
  out[3] = uint8_t(std::clamp(g.cursorRow, 0, kMaxCursorPlace));
  out[4] = uint8_t(std::clamp(g.cursorColumn, 0, kMaxCursorPlace));
}

void PutGeometry(const ScreenGeometry& g, std::string& out) {
  uint8_t geometry[kWatchGeometryBytes];
  WriteGeometry(g, geometry);
  out.append(reinterpret_cast<const char*>(geometry), sizeof geometry);
}

void PutCells(const uint16_t* cells, size_t count, std::string& out) {
  for (size_t i = 0; i < count; ++i) {
    out.push_back(char(CellChar(cells[i])));
    out.push_back(char(CellAttr(cells[i])));
  }
}

bool ParseGeometry(const uint8_t* p, ScreenGeometry& g) {
  uint8_t flags = p[0];
  if (flags & ~kGeometryFlagsKnown) return false;
  if (p[1] < 1 || p[1] > kMaxScreenColumns || p[2] < 1 || p[2] > kMaxScreenRows) return false;
  g = ScreenGeometry{};
  g.textMode = flags & kWatchGeometryTextMode;
  g.monochrome = flags & kWatchGeometryMonochrome;
  g.blinkEnabled = flags & kWatchGeometryBlink;
  g.cursorVisible = flags & kWatchGeometryCursorVisible;
  g.cursorShape = flags & kWatchGeometryBlockCursor ? CursorShape::kBlock : CursorShape::kUnderline;
  g.columns = p[1];
  g.rows = p[2];
  g.cursorRow = p[3];
  g.cursorColumn = p[4];
  return true;
}

void ParseCells(const uint8_t* p, size_t count, std::vector<uint16_t>& cells) {
  cells.resize(count);
  for (size_t i = 0; i < count; ++i) cells[i] = uint16_t(p[2 * i] | p[2 * i + 1] << 8);
}

// Whether this side takes a message of this type and payload length. The
// exact length of a screen or rows message is checked once its geometry is
// in; this bounds what the decoder keeps.
bool LengthAllowed(WatchSide side, uint8_t type, size_t length) {
  if (side == WatchSide::kDoor)
    return type == uint8_t(WatchMessageType::kKey) && length == kWatchKeyBytes;
  switch (WatchMessageType(type)) {
    case WatchMessageType::kHello:
      return length == 1;
    case WatchMessageType::kScreen:
      return length >= kWatchGeometryBytes && length <= kMaxScreenPayload;
    case WatchMessageType::kRows:
      return length >= kWatchGeometryBytes + kRowsBandBytes && length <= kMaxWatchPayload;
    case WatchMessageType::kBell:
      return length == 0;
    case WatchMessageType::kEnd:
      return length >= 1 && length <= kMaxWatchEndText;
    case WatchMessageType::kKey:
      return false;
  }
  return false;
}

// Checks a whole payload against its type and fills the message.
bool ParsePayload(uint8_t type, const std::vector<uint8_t>& p, WatchMessage& m) {
  m = WatchMessage{};
  m.type = WatchMessageType(type);
  switch (m.type) {
    case WatchMessageType::kHello:
      m.version = p[0];
      return true;
    case WatchMessageType::kScreen: {
      if (!ParseGeometry(p.data(), m.screen.geometry)) return false;
      size_t count = size_t(m.screen.geometry.rows * m.screen.geometry.columns);
      if (p.size() != kWatchGeometryBytes + count * kCellBytes) return false;
      ParseCells(p.data() + kWatchGeometryBytes, count, m.screen.cells);
      return true;
    }
    case WatchMessageType::kRows: {
      ScreenRows& r = m.rows;
      if (!ParseGeometry(p.data(), r.geometry)) return false;
      r.firstRow = p[kWatchGeometryBytes];
      r.rowCount = p[kWatchGeometryBytes + 1];
      if (r.firstRow + r.rowCount > r.geometry.rows) return false;
      size_t count = size_t(r.rowCount * r.geometry.columns);
      if (p.size() != kWatchGeometryBytes + kRowsBandBytes + count * kCellBytes) return false;
      ParseCells(p.data() + kWatchGeometryBytes + kRowsBandBytes, count, r.cells);
      return true;
    }
    case WatchMessageType::kBell:
      return true;
    case WatchMessageType::kEnd:
      for (uint8_t c : p) {
        if (c < kFirstPrintable || c == kDelete) return false;
      }
      m.text.assign(p.begin(), p.end());
      return true;
    case WatchMessageType::kKey:
      if (p[2] & ~kShiftFlagsKnown) return false;
      if (p[3] & ~kWatchKeyCtrlBreak) return false;
      m.key = pc::KeyStroke{p[0], p[1], p[2], (p[3] & kWatchKeyCtrlBreak) != 0};
      return true;
  }
  return false;
}

}  // namespace

WatchDecoder MakeWatchDecoder(WatchSide side) {
  WatchDecoder d;
  d.side = side;
  return d;
}

bool DecodeWatchBytes(WatchDecoder& d, const uint8_t* bytes, size_t size, const WatchSink& emit) {
  size_t i = 0;
  while (!d.failed && i < size) {
    if (d.headerHave < kWatchHeaderBytes) {
      d.header[d.headerHave++] = bytes[i++];
      if (d.headerHave < kWatchHeaderBytes) continue;
      d.payloadLength = size_t(d.header[1] | d.header[2] << 8);
      if (!LengthAllowed(d.side, d.header[0], d.payloadLength)) {
        d.failed = true;
        break;
      }
      d.payload.clear();
    } else {
      size_t take = std::min(size - i, d.payloadLength - d.payload.size());
      d.payload.insert(d.payload.end(), bytes + i, bytes + i + take);
      i += take;
    }
    if (d.payload.size() < d.payloadLength) continue;
    WatchMessage message;
    if (!ParsePayload(d.header[0], d.payload, message)) {
      d.failed = true;
      break;
    }
    d.headerHave = 0;
    d.payload.clear();
    emit(message);
  }
  return !d.failed;
}

void EncodeWatchHello(std::string& out) {
  PutHeader(WatchMessageType::kHello, 1, out);
  out.push_back(char(kWatchProtocolVersion));
}

void EncodeWatchScreen(const ScreenSnapshot& screen, std::string& out) {
  size_t count = screen.cells.size();
  PutHeader(WatchMessageType::kScreen, kWatchGeometryBytes + count * kCellBytes, out);
  PutGeometry(screen.geometry, out);
  PutCells(screen.cells.data(), count, out);
}

void EncodeWatchRows(const ScreenSnapshot& screen, int firstRow, int rowCount, std::string& out) {
  size_t columns = size_t(screen.geometry.columns);
  size_t count = size_t(rowCount) * columns;
  PutHeader(WatchMessageType::kRows, kWatchGeometryBytes + kRowsBandBytes + count * kCellBytes,
            out);
  PutGeometry(screen.geometry, out);
  out.push_back(char(firstRow));
  out.push_back(char(rowCount));
  PutCells(screen.cells.data() + size_t(firstRow) * columns, count, out);
}

void EncodeWatchBell(std::string& out) { PutHeader(WatchMessageType::kBell, 0, out); }

void EncodeWatchEnd(const std::string& text, std::string& out) {
  std::string line = text.substr(0, kMaxWatchEndText);
  for (char& c : line) {
    uint8_t u = uint8_t(c);
    if (u < kFirstPrintable || u == kDelete) c = ' ';
  }
  if (line.empty()) line = " ";
  PutHeader(WatchMessageType::kEnd, line.size(), out);
  out += line;
}

void EncodeWatchKey(const pc::KeyStroke& key, std::string& out) {
  PutHeader(WatchMessageType::kKey, kWatchKeyBytes, out);
  out.push_back(char(key.ascii));
  out.push_back(char(key.scan));
  out.push_back(char(key.shiftFlags & kShiftFlagsKnown));
  out.push_back(char(key.ctrlBreak ? kWatchKeyCtrlBreak : 0));
}

size_t WriteWatchScreenMessage(const ScreenGeometry& g, ScreenCellReader cellAt, uint8_t* out) {
  size_t count = size_t(g.rows * g.columns);
  WriteHeader(WatchMessageType::kScreen, kWatchGeometryBytes + count * kCellBytes, out);
  WriteGeometry(g, out + kWatchHeaderBytes);
  uint8_t* cell = out + kWatchHeaderBytes + kWatchGeometryBytes;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      uint16_t value = cellAt(g, r, c);
      *cell++ = CellChar(value);
      *cell++ = CellAttr(value);
    }
  }
  return size_t(cell - out);
}

bool ApplyScreenRows(ScreenSnapshot& screen, const ScreenRows& rows) {
  const ScreenGeometry& have = screen.geometry;
  const ScreenGeometry& got = rows.geometry;
  if (have.textMode != got.textMode || have.monochrome != got.monochrome ||
      have.columns != got.columns || have.rows != got.rows) {
    return false;
  }
  if (screen.cells.size() != size_t(have.rows * have.columns)) return false;
  if (rows.firstRow < 0 || rows.rowCount < 0 || rows.firstRow + rows.rowCount > have.rows ||
      rows.cells.size() != size_t(rows.rowCount * have.columns)) {
    return false;
  }
  std::copy(rows.cells.begin(), rows.cells.end(),
            screen.cells.begin() + ptrdiff_t(rows.firstRow * have.columns));
  screen.geometry = got;
  return true;
}

}  // namespace host
