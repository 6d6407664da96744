// The message that brings a watcher's copy of the screen up to date: the
// whole screen, the band of changed rows, the cursor alone, or nothing.
#include "host/watch_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/watch_protocol.h"

namespace host {
namespace {

// 4 columns, 5 rows, every cell a grey blank; cursor at the top left.
ScreenSnapshot Blank() {
  ScreenSnapshot s;
  s.geometry.columns = 4;
  s.geometry.rows = 5;
  s.cells.assign(20, 0x0720);
  return s;
}

std::vector<WatchMessage> Change(const ScreenSnapshot* was, const ScreenSnapshot& now) {
  std::string bytes;
  EncodeScreenChange(was, now, bytes);
  std::vector<WatchMessage> messages;
  WatchDecoder d = MakeWatchDecoder(WatchSide::kWatcher);
  EXPECT_TRUE(DecodeWatchBytes(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               [&](const WatchMessage& m) { messages.push_back(m); }));
  return messages;
}

TEST(WatchChange, NoCopyOrAnotherLayoutGetsTheWholeScreen) {
  ScreenSnapshot now = Blank();
  now.cells[7] = 0x1E41;
  std::vector<WatchMessage> first = Change(nullptr, now);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].type, WatchMessageType::kScreen);
  EXPECT_EQ(first[0].screen.cells, now.cells);

  ScreenSnapshot wider = Blank();
  wider.geometry.columns = 5;
  wider.cells.assign(25, 0x0720);
  std::vector<WatchMessage> resized = Change(&now, wider);
  ASSERT_EQ(resized.size(), 1u);
  EXPECT_EQ(resized[0].type, WatchMessageType::kScreen);
  EXPECT_EQ(resized[0].screen.geometry.columns, 5);

  ScreenSnapshot mono = Blank();
  mono.geometry.monochrome = true;
  std::vector<WatchMessage> remoded = Change(&now, mono);
  ASSERT_EQ(remoded.size(), 1u);
  EXPECT_EQ(remoded[0].type, WatchMessageType::kScreen);
  EXPECT_TRUE(ScreenDiffers(now, mono));
}

TEST(WatchChange, TheBandFromTheFirstChangedRowToTheLast) {
  ScreenSnapshot was = Blank();
  ScreenSnapshot now = Blank();
  now.cells[1 * 4 + 0] = 0x0741;  // row 1
  now.cells[3 * 4 + 3] = 0x0742;  // row 3
  std::vector<WatchMessage> m = Change(&was, now);
  ASSERT_EQ(m.size(), 1u);
  ASSERT_EQ(m[0].type, WatchMessageType::kRows);
  EXPECT_EQ(m[0].rows.firstRow, 1);
  EXPECT_EQ(m[0].rows.rowCount, 3);
  std::vector<uint16_t> band(now.cells.begin() + 4, now.cells.begin() + 16);
  EXPECT_EQ(m[0].rows.cells, band);
  ASSERT_TRUE(ApplyScreenRows(was, m[0].rows));
  EXPECT_EQ(was.cells, now.cells);
}

TEST(WatchChange, TheCursorOrBlinkAloneIsAnEmptyBand) {
  ScreenSnapshot was = Blank();
  ScreenSnapshot moved = Blank();
  moved.geometry.cursorRow = 4;
  moved.geometry.cursorColumn = 3;
  moved.geometry.cursorShape = CursorShape::kBlock;
  std::vector<WatchMessage> m = Change(&was, moved);
  ASSERT_EQ(m.size(), 1u);
  ASSERT_EQ(m[0].type, WatchMessageType::kRows);
  EXPECT_EQ(m[0].rows.rowCount, 0);
  EXPECT_EQ(m[0].rows.geometry.cursorRow, 4);
  EXPECT_EQ(m[0].rows.geometry.cursorColumn, 3);
  EXPECT_EQ(m[0].rows.geometry.cursorShape, CursorShape::kBlock);

  ScreenSnapshot bright = Blank();
  bright.geometry.blinkEnabled = false;
  m = Change(&was, bright);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].rows.rowCount, 0);
  EXPECT_FALSE(m[0].rows.geometry.blinkEnabled);
}

TEST(WatchChange, TheSameScreenSendsNothing) {
  ScreenSnapshot was = Blank();
  ScreenSnapshot now = Blank();
  now.geometry.pageLinear = 0xB8000 + 4096;  // where it lies is not what it shows
  EXPECT_TRUE(Change(&was, now).empty());
  EXPECT_FALSE(ScreenDiffers(was, now));
  now.cells[19] = 0x0F20;  // a blank in another colour shows
  EXPECT_TRUE(ScreenDiffers(was, now));
}

}  // namespace
}  // namespace host
