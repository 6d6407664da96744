// The watch socket's messages: the bytes each encoder writes, as the
// protocol lays them out, and the decoder taking them back in any split,
// dropping a peer that breaks the protocol.
#include "host/watch_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

// A 3-column, 2-row colour text screen, cursor at row 1 column 2, blink on.
ScreenSnapshot SmallScreen() {
  ScreenSnapshot s;
  s.geometry.columns = 3;
  s.geometry.rows = 2;
  s.geometry.cursorRow = 1;
  s.geometry.cursorColumn = 2;
  s.cells = {0x1F41, 0x1F42, 0x1F43, 0x0761, 0x0762, 0x8E63};
  return s;
}

struct Decoded {
  std::vector<WatchMessage> messages;
  bool ok = true;
};

Decoded DecodeWhole(WatchSide side, const std::string& bytes) {
  WatchDecoder d = MakeWatchDecoder(side);
  Decoded out;
  out.ok = DecodeWatchBytes(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            [&](const WatchMessage& m) { out.messages.push_back(m); });
  return out;
}

Decoded DecodeByteByByte(WatchSide side, const std::string& bytes) {
  WatchDecoder d = MakeWatchDecoder(side);
  Decoded out;
  for (char c : bytes) {
    uint8_t b = uint8_t(c);
    out.ok = DecodeWatchBytes(d, &b, 1, [&](const WatchMessage& m) { out.messages.push_back(m); });
  }
  return out;
}

TEST(WatchProtocol, EncodersWriteTheDocumentedBytes) {
  std::string out;
  EncodeWatchHello(out);
  EXPECT_EQ(out, Bytes({0x01, 0x01, 0x00, 0x01}));

  out.clear();
  EncodeWatchBell(out);
  EXPECT_EQ(out, Bytes({0x04, 0x00, 0x00}));

  out.clear();
  EncodeWatchEnd("Node free", out);
  EXPECT_EQ(out, Bytes({0x05, 0x09, 0x00}) + "Node free");

  out.clear();
  EncodeWatchEnd("a\nb\x1B", out);  // control characters cannot reach the watcher's terminal
  EXPECT_EQ(out, Bytes({0x05, 0x04, 0x00}) + "a b ");

  out.clear();
  EncodeWatchKey(pc::KeyStroke{0x00, 0x48, 0x02, false}, out);  // Shift-Up
  EXPECT_EQ(out, Bytes({0x10, 0x04, 0x00, 0x00, 0x48, 0x02, 0x00}));

  out.clear();
  EncodeWatchKey(pc::KeyStroke{0x00, 0x00, 0x04, true}, out);  // Ctrl-Break
  EXPECT_EQ(out, Bytes({0x10, 0x04, 0x00, 0x00, 0x00, 0x04, 0x01}));

  // Screen: 5 geometry bytes + 6 cells of 2 = 17 = 11h. Flags: text 01h,
  // blink 04h, cursor visible 08h = 0Dh.
  out.clear();
  EncodeWatchScreen(SmallScreen(), out);
  EXPECT_EQ(out, Bytes({0x02, 0x11, 0x00, 0x0D, 0x03, 0x02, 0x01, 0x02, 0x41, 0x1F,
                        0x42, 0x1F, 0x43, 0x1F, 0x61, 0x07, 0x62, 0x07, 0x63, 0x8E}));

  // Rows: row 1 alone; mono, no blink, hidden block cursor: 01h|02h|10h.
  ScreenSnapshot mono = SmallScreen();
  mono.geometry.monochrome = true;
  mono.geometry.blinkEnabled = false;
  mono.geometry.cursorVisible = false;
  mono.geometry.cursorShape = CursorShape::kBlock;
  out.clear();
  EncodeWatchRows(mono, 1, 1, out);
  EXPECT_EQ(out, Bytes({0x03, 0x0D, 0x00, 0x13, 0x03, 0x02, 0x01, 0x02, 0x01, 0x01, 0x61, 0x07,
                        0x62, 0x07, 0x63, 0x8E}));
}

// What a fatal signal's handler writes is the same screen message.
TEST(WatchProtocol, ScreenWrittenCellByCellIsTheSameMessage) {
  static ScreenSnapshot screen;
  screen = SmallScreen();
  std::string encoded;
  EncodeWatchScreen(screen, encoded);
  std::vector<uint8_t> written(kMaxWatchMessageBytes);
  size_t size = WriteWatchScreenMessage(
      screen.geometry,
      [](const ScreenGeometry& g, int row, int column) {
        return screen.cells[size_t(row * g.columns + column)];
      },
      written.data());
  EXPECT_EQ(std::string(written.begin(), written.begin() + ptrdiff_t(size)), encoded);
}

TEST(WatchProtocol, LargestScreenFitsTheLength) {
  ScreenSnapshot big;
  big.geometry.columns = 132;
  big.geometry.rows = 60;
  big.cells.assign(132 * 60, 0x0720);
  std::string out;
  EncodeWatchRows(big, 0, 60, out);
  // 5 + 2 + 132 * 60 * 2 = 15847 = 3DE7h.
  EXPECT_EQ(out.substr(0, 3), Bytes({0x03, 0xE7, 0x3D}));
  Decoded d = DecodeWhole(WatchSide::kWatcher, out);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.messages.size(), 1u);
  EXPECT_EQ(d.messages[0].rows.rowCount, 60);
  EXPECT_EQ(d.messages[0].rows.cells, big.cells);
}

TEST(WatchProtocol, DecodesInAnySplit) {
  ScreenSnapshot screen = SmallScreen();
  std::string stream;
  EncodeWatchHello(stream);
  EncodeWatchScreen(screen, stream);
  EncodeWatchBell(stream);
  EncodeWatchRows(screen, 0, 1, stream);
  EncodeWatchEnd("Node 2 is free.", stream);

  for (const Decoded& d :
       {DecodeWhole(WatchSide::kWatcher, stream), DecodeByteByByte(WatchSide::kWatcher, stream)}) {
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.messages.size(), 5u);
    EXPECT_EQ(d.messages[0].type, WatchMessageType::kHello);
    EXPECT_EQ(d.messages[0].version, 1);
    const WatchMessage& s = d.messages[1];
    EXPECT_EQ(s.type, WatchMessageType::kScreen);
    EXPECT_EQ(s.screen.cells, screen.cells);
    EXPECT_EQ(s.screen.geometry.columns, 3);
    EXPECT_EQ(s.screen.geometry.rows, 2);
    EXPECT_EQ(s.screen.geometry.cursorRow, 1);
    EXPECT_EQ(s.screen.geometry.cursorColumn, 2);
    EXPECT_TRUE(s.screen.geometry.textMode);
    EXPECT_TRUE(s.screen.geometry.blinkEnabled);
    EXPECT_TRUE(s.screen.geometry.cursorVisible);
    EXPECT_FALSE(s.screen.geometry.monochrome);
    EXPECT_EQ(s.screen.geometry.cursorShape, CursorShape::kUnderline);
    EXPECT_EQ(d.messages[2].type, WatchMessageType::kBell);
    EXPECT_EQ(d.messages[3].type, WatchMessageType::kRows);
    EXPECT_EQ(d.messages[3].rows.firstRow, 0);
    EXPECT_EQ(d.messages[3].rows.rowCount, 1);
    EXPECT_EQ(d.messages[3].rows.cells, (std::vector<uint16_t>{0x1F41, 0x1F42, 0x1F43}));
    EXPECT_EQ(d.messages[4].type, WatchMessageType::kEnd);
    EXPECT_EQ(d.messages[4].text, "Node 2 is free.");
  }

  std::string keys;
  EncodeWatchKey(pc::KeyStroke{0x61, 0x1E, 0x00, false}, keys);
  EncodeWatchKey(pc::KeyStroke{0x00, 0x00, 0x04, true}, keys);
  Decoded k = DecodeByteByByte(WatchSide::kDoor, keys);
  ASSERT_TRUE(k.ok);
  ASSERT_EQ(k.messages.size(), 2u);
  EXPECT_EQ(k.messages[0].key, (pc::KeyStroke{0x61, 0x1E, 0x00, false}));
  EXPECT_EQ(k.messages[1].key, (pc::KeyStroke{0x00, 0x00, 0x04, true}));
}

TEST(WatchProtocol, RowsApplyToTheWatchersCopy) {
  ScreenSnapshot copy = SmallScreen();
  ScreenSnapshot now = SmallScreen();
  now.cells[4] = 0x4E5A;
  now.geometry.cursorColumn = 0;
  std::string out;
  EncodeWatchRows(now, 1, 1, out);
  Decoded d = DecodeWhole(WatchSide::kWatcher, out);
  ASSERT_TRUE(d.ok && d.messages.size() == 1);
  ASSERT_TRUE(ApplyScreenRows(copy, d.messages[0].rows));
  EXPECT_EQ(copy.cells, now.cells);
  EXPECT_EQ(copy.geometry.cursorColumn, 0);

  // Rows of another size do not fit.
  ScreenSnapshot wider = SmallScreen();
  wider.geometry.columns = 2;
  wider.cells.resize(4);
  out.clear();
  EncodeWatchRows(wider, 0, 1, out);
  d = DecodeWhole(WatchSide::kWatcher, out);
  ASSERT_TRUE(d.ok && d.messages.size() == 1);
  EXPECT_FALSE(ApplyScreenRows(copy, d.messages[0].rows));
  EXPECT_EQ(copy.cells, now.cells);
}

struct BadCase {
  const char* what;
  WatchSide side;
  std::string bytes;
};

TEST(WatchProtocol, PeerBreakingTheProtocolFails) {
  const BadCase cases[] = {
      {"door takes no screen", WatchSide::kDoor, Bytes({0x02, 0x05, 0x00, 1, 1, 1, 0, 0})},
      {"watcher takes no key", WatchSide::kWatcher, Bytes({0x10, 0x04, 0x00, 0x61, 0x1E, 0, 0})},
      {"unknown type", WatchSide::kWatcher, Bytes({0x7F, 0x00, 0x00})},
      {"type zero", WatchSide::kDoor, Bytes({0x00, 0x00, 0x00})},
      {"key too long", WatchSide::kDoor, Bytes({0x10, 0x05, 0x00, 0x61, 0x1E, 0, 0, 0})},
      {"key too short", WatchSide::kDoor, Bytes({0x10, 0x03, 0x00, 0x61, 0x1E, 0})},
      {"key shift flag 10h", WatchSide::kDoor, Bytes({0x10, 0x04, 0x00, 0x61, 0x1E, 0x10, 0})},
      {"key flag bit 1", WatchSide::kDoor, Bytes({0x10, 0x04, 0x00, 0x61, 0x1E, 0, 0x02})},
      {"hello too long", WatchSide::kWatcher, Bytes({0x01, 0x02, 0x00, 1, 1})},
      {"bell with payload", WatchSide::kWatcher, Bytes({0x04, 0x01, 0x00, 0})},
      {"empty end", WatchSide::kWatcher, Bytes({0x05, 0x00, 0x00})},
      {"end with ESC", WatchSide::kWatcher, Bytes({0x05, 0x02, 0x00, 'a', 0x1B})},
      {"end with DEL", WatchSide::kWatcher, Bytes({0x05, 0x01, 0x00, 0x7F})},
      {"end too long", WatchSide::kWatcher, Bytes({0x05, 0xC9, 0x00}) + std::string(201, 'a')},
      {"screen 0 columns", WatchSide::kWatcher, Bytes({0x02, 0x05, 0x00, 0x01, 0, 1, 0, 0})},
      {"screen 133 columns", WatchSide::kWatcher, Bytes({0x02, 0x05, 0x00, 0x01, 133, 1, 0, 0})},
      {"screen 61 rows", WatchSide::kWatcher, Bytes({0x02, 0x05, 0x00, 0x01, 1, 61, 0, 0})},
      {"screen flag bit 5", WatchSide::kWatcher,
       Bytes({0x02, 0x07, 0x00, 0x21, 1, 1, 0, 0, 0x20, 0x07})},
      {"screen cells short", WatchSide::kWatcher,
       Bytes({0x02, 0x07, 0x00, 0x01, 2, 1, 0, 0, 0x20, 0x07})},
      {"screen cells long", WatchSide::kWatcher,
       Bytes({0x02, 0x09, 0x00, 0x01, 1, 1, 0, 0, 0x20, 0x07, 0x20, 0x07})},
      {"screen past the largest", WatchSide::kWatcher, Bytes({0x02, 0xE6, 0x3D})},
      {"rows past the bottom", WatchSide::kWatcher,
       Bytes({0x03, 0x09, 0x00, 0x01, 1, 2, 0, 0, 2, 1, 0x20, 0x07})},
      {"rows count short", WatchSide::kWatcher,
       Bytes({0x03, 0x09, 0x00, 0x01, 1, 2, 0, 0, 0, 2, 0x20, 0x07})},
      {"rows without band", WatchSide::kWatcher, Bytes({0x03, 0x05, 0x00, 0x01, 1, 1, 0, 0})},
      {"rows past the largest", WatchSide::kWatcher, Bytes({0x03, 0xE8, 0x3D})},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeWhole(c.side, c.bytes).ok);
    Decoded d = DecodeByteByByte(c.side, c.bytes);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.messages.empty());
  }
}

TEST(WatchProtocol, FailureStaysAndEarlierMessagesArrive) {
  std::string stream;
  EncodeWatchKey(pc::KeyStroke{0x61, 0x1E, 0, false}, stream);
  stream += Bytes({0x99, 0x00, 0x00});
  EncodeWatchKey(pc::KeyStroke{0x62, 0x30, 0, false}, stream);
  WatchDecoder d = MakeWatchDecoder(WatchSide::kDoor);
  std::vector<WatchMessage> got;
  auto sink = [&](const WatchMessage& m) { got.push_back(m); };
  EXPECT_FALSE(
      DecodeWatchBytes(d, reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), sink));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key.ascii, 0x61);
  std::string more;
  EncodeWatchKey(pc::KeyStroke{0x63, 0x2E, 0, false}, more);
  EXPECT_FALSE(
      DecodeWatchBytes(d, reinterpret_cast<const uint8_t*>(more.data()), more.size(), sink));
  EXPECT_EQ(got.size(), 1u);
}

TEST(WatchProtocol, DoorDecoderRefusesALongClaimAtOnce) {
  // A key claiming a 65535-byte payload is refused on its header, before
  // anything of the payload is kept.
  WatchDecoder d = MakeWatchDecoder(WatchSide::kDoor);
  std::string header = Bytes({0x10, 0xFF, 0xFF});
  EXPECT_FALSE(DecodeWatchBytes(d, reinterpret_cast<const uint8_t*>(header.data()), header.size(),
                                [](const WatchMessage&) {}));
  EXPECT_TRUE(d.payload.empty());
}

}  // namespace
}  // namespace host
