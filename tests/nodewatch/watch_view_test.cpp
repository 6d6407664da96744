// What the watcher makes of a door's messages and of the keys typed at it.
#include "tools/nodewatch/watch_view.h"

#include <gtest/gtest.h>

#include "tests/nodewatch/fake_door.h"

namespace nodewatch {
namespace {

bool Feed(WatchView& view, const std::string& bytes) {
  return FeedDoorBytes(view, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(WatchView, ScreenRowsBellAndEndBuildTheDoorsView) {
  host::ScreenSnapshot screen = nodewatchtest::TextScreen({"first", "second"});
  std::string bytes;
  host::EncodeWatchHello(bytes);
  host::EncodeWatchScreen(screen, bytes);
  screen.cells[80] = 0x1E53;  // 'S' in yellow on blue at row 1
  host::EncodeWatchRows(screen, 1, 1, bytes);
  host::EncodeWatchBell(bytes);
  host::EncodeWatchEnd("Node 1 is free.", bytes);
  WatchView view;
  // Fed a byte at a time: the decoder resumes anywhere.
  for (char c : bytes) ASSERT_TRUE(Feed(view, std::string(1, c)));
  EXPECT_TRUE(view.greeted);
  ASSERT_TRUE(view.haveScreen);
  EXPECT_EQ(view.screen.cells, screen.cells);
  EXPECT_EQ(view.bells, 1);
  EXPECT_EQ(view.endText, "Node 1 is free.");
}

TEST(WatchView, ADoorOutOfStepIsAFault) {
  host::ScreenSnapshot screen = nodewatchtest::TextScreen({"x"});
  std::string hello, screenBytes, rows, wrongVersion, key;
  host::EncodeWatchHello(hello);
  host::EncodeWatchScreen(screen, screenBytes);
  host::EncodeWatchRows(screen, 0, 1, rows);
  wrongVersion = std::string("\x01\x01\x00\x02", 4);
  host::EncodeWatchKey(pc::KeyStroke{'a', 0x1E, 0, false}, key);
  host::ScreenSnapshot wide = screen;
  wide.geometry.columns = 40;
  wide.cells.resize(40 * 25);
  std::string wideRows;
  host::EncodeWatchRows(wide, 0, 1, wideRows);
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;
  };
  const Case cases[] = {
      {"a screen before the greeting", screenBytes, "the door spoke before its greeting"},
      {"another version", wrongVersion,
       "the door speaks version 2 of the watch protocol, this watcher version 1"},
      {"two greetings", hello + hello, "the door greeted twice"},
      {"rows before a screen", hello + rows, "the door sent rows that do not fit its screen"},
      {"rows of another size", hello + screenBytes + wideRows,
       "the door sent rows that do not fit its screen"},
      {"a key from the door", hello + key, "the door broke the watch protocol"},
  };
  for (const Case& c : cases) {
    WatchView view;
    EXPECT_FALSE(Feed(view, c.bytes)) << c.what;
    EXPECT_EQ(view.fault, c.fault) << c.what;
    EXPECT_FALSE(Feed(view, hello)) << c.what << ": a fault stays";
  }
}

TEST(WatchView, TheWatchersOwnKeysStayWithIt) {
  constexpr uint8_t kAltFlag = 0x08;
  struct Case {
    const char* what;
    pc::KeyStroke typed;
    KeyAction action;
    pc::KeyStroke sent;
  };
  const pc::KeyStroke ctrlBreak{0x00, 0x00, 0x04, true};
  const Case cases[] = {
      // Ctrl-C: the key decoder makes it the break key, which the watcher keeps.
      {"Ctrl-C", ctrlBreak, KeyAction::kIgnore, {}},
      {"Ctrl-]", {0x1D, 0x1B, 0x04, false}, KeyAction::kDetach, {}},
      {"Ctrl-\\", {0x1C, 0x2B, 0x04, false}, KeyAction::kSend, ctrlBreak},
      {"Alt-C", {0x00, 0x2E, kAltFlag, false}, KeyAction::kSend, {0x00, 0x2E, kAltFlag, false}},
      {"Shift-Up", {0x00, 0x48, 0x02, false}, KeyAction::kSend, {0x00, 0x48, 0x02, false}},
      {"a", {0x61, 0x1E, 0x00, false}, KeyAction::kSend, {0x61, 0x1E, 0x00, false}},
  };
  for (const Case& c : cases) {
    pc::KeyStroke sent;
    EXPECT_EQ(KeyForDoor(c.typed, sent), c.action) << c.what;
    if (c.action == KeyAction::kSend) {
      EXPECT_EQ(sent, c.sent) << c.what;
    }
  }
}

}  // namespace
}  // namespace nodewatch
