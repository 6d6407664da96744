/*
 * Feeds escape sequences and text to the local ANSI emulator and checks the result in the emulated
 * text screen, cursor, attribute and tone log. A sequence passes through the parser state in
 * ansiEmulator, which outlives a single write, while colours end up in pc::consoleAttr, which
 * later text and erasing use. Tests with tables of cases therefore put the cursor, screen or
 * attributes back before each case. The last test checks that cutting the input at any point
 * changes nothing.
 */
#include "console/ansi_emulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "pc/bios/speaker.h"
#include "pc/crt/console.h"

namespace {

using consoletest::AttrAt;
using consoletest::CharAt;
using consoletest::FillScreen;
using consoletest::kColumns;
using consoletest::kRows;
using consoletest::RowText;

class AnsiEmulatorTest : public consoletest::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    pc::consoleAttr = consoletest::kLightGrey;
    pc::ClearConsoleWindow();
  }
};

struct Position {
  int x, y;
};

TEST_F(AnsiEmulatorTest, CursorMovesAndClamps) {
  struct Case {
    const char* sequence;
    Position expected;  // starting from column 10, row 10
  };
  // Sequences give the row first, Position the column first, both from 1. An omitted or zero
  // parameter counts as 1. Moves up and left stop at the edge (99A ends on row 1), but moves down
  // or right past it are ignored: from row 10, 15B reaches 25 and 16B stays. Absolute targets off
  // the screen are ignored too, and 257 must not be cut to a byte, where it would become 1.
  const Case cases[] = {
      {"\x1b[5;10H", {10, 5}},
      {"\x1b[H", {1, 1}},
      {"\x1b[;H", {1, 1}},
      {"\x1b[f", {1, 1}},
      {"\x1b[7H", {1, 7}},
      {"\x1b[;7H", {7, 1}},
      {"\x1b[0;0H", {1, 1}},
      {"\x1b[25;80f", {80, 25}},
      {"\x1b[26;1H", {10, 10}},
      {"\x1b[1;81H", {10, 10}},
      {"\x1b[1;257H", {10, 10}},
      {"\x1b[257;1H", {10, 10}},
      {"\x1b[A", {10, 9}},
      {"\x1b[0A", {10, 9}},
      {"\x1b[3A", {10, 7}},
      {"\x1b[99A", {10, 1}},
      {"\x1b[B", {10, 11}},
      {"\x1b[15B", {10, 25}},
      {"\x1b[16B", {10, 10}},
      {"\x1b[99B", {10, 10}},
      {"\x1b[0C", {11, 10}},
      {"\x1b[70C", {80, 10}},
      {"\x1b[71C", {10, 10}},
      {"\x1b[257C", {10, 10}},
      {"\x1b[D", {9, 10}},
      {"\x1b[99D", {1, 10}},
      {"\x1b[40000A", {10, 10}},  // 40000 keeps its low 16 bits: negative
      {"\x1b[s\x1b[1;1H\x1b[u", {10, 10}},
      {"\x1b[?7h\x1b[=3l", {10, 10}},
  };
  for (const Case& c : cases) {
    pc::ConsoleGoto(10, 10);
    WriteAnsiLocal(c.sequence);
    // Adding 1 skips the escape character, so a failure message does not send a live sequence to
    // the terminal.
    EXPECT_EQ(pc::CursorColumn(), c.expected.x) << RowText(10) << " after " << c.sequence + 1;
    EXPECT_EQ(pc::CursorRow(), c.expected.y) << c.sequence + 1;
    EXPECT_EQ(ansiEmulator.parserState, ParserState::Normal);
  }
  EXPECT_EQ(RowText(10), "") << "no sequence may leave text behind";
}

TEST_F(AnsiEmulatorTest, SavedPositionSurvivesOtherSequences) {
  pc::ConsoleGoto(33, 4);
  // Clearing homes the cursor, and the colour, move and text disturb it further, yet the star must
  // land at the saved place.
  WriteAnsiLocal("\x1b[s\x1b[2J\x1b[1;31m\x1b[20;70Hxy\x1b[u*");
  EXPECT_EQ(CharAt(33, 4), '*');
}

// Cursor at column 10, row 5 of a screen full of "x"; which cells blank.
TEST_F(AnsiEmulatorTest, EraseInDisplayAndLine) {
  constexpr int kX = 10, kY = 5;
  struct Case {
    const char* sequence;
    std::function<bool(int x, int y)> cleared;
    Position cursorAfter;
  };
  // An omitted parameter differs from 0: a bare K blanks the whole line and a bare J the whole
  // screen, while 0 starts at the cursor. The cursor's own cell is included in both directions.
  // Only full clears home the cursor, and unknown values do nothing.
  const Case cases[] = {
      {"\x1b[K", [](int, int y) { return y == kY; }, {kX, kY}},
      {"\x1b[2K", [](int, int y) { return y == kY; }, {kX, kY}},
      {"\x1b[0K", [](int x, int y) { return y == kY && x >= kX; }, {kX, kY}},
      {"\x1b[1K", [](int x, int y) { return y == kY && x <= kX; }, {kX, kY}},
      {"\x1b[3K", [](int, int) { return false; }, {kX, kY}},
      {"\x1b[J", [](int, int) { return true; }, {1, 1}},
      {"\x1b[2J", [](int, int) { return true; }, {1, 1}},
      {"\x1b[0J", [](int x, int y) { return y > kY || (y == kY && x >= kX); }, {kX, kY}},
      {"\x1b[1J", [](int x, int y) { return y < kY || (y == kY && x <= kX); }, {kX, kY}},
      {"\x1b[5J", [](int, int) { return false; }, {kX, kY}},
  };
  // Two attributes show that blanked cells take the current one and that untouched cells keep
  // theirs.
  constexpr uint8_t kOld = 0x07, kClear = 0x1F;
  for (const Case& c : cases) {
    FillScreen('x', kOld);
    pc::consoleAttr = kClear;
    pc::ConsoleGoto(kX, kY);
    WriteAnsiLocal(c.sequence);
    int wrong = 0;
    for (int y = 1; y <= kRows; ++y) {
      for (int x = 1; x <= kColumns; ++x) {
        bool cleared = c.cleared(x, y);
        uint8_t ch = cleared ? ' ' : 'x';
        uint8_t attr = cleared ? kClear : kOld;
        if (CharAt(x, y) != ch || AttrAt(x, y) != attr) {
          // Only the first wrong cell is described, since a bad erase could otherwise report up to
          // 2000 of them.
          if (wrong++ == 0) ADD_FAILURE() << c.sequence + 1 << ": cell " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.sequence + 1;
    EXPECT_EQ(pc::CursorColumn(), c.cursorAfter.x) << c.sequence + 1;
    EXPECT_EQ(pc::CursorRow(), c.cursorAfter.y) << c.sequence + 1;
  }
}

TEST_F(AnsiEmulatorTest, EraseBelowStaysInsideAWindowBelowTheStatusBar) {
  FillScreen('x', 0x07);
  pc::SetConsoleWindow(1, 3, kColumns, kRows);  // window rows 1-23
  pc::consoleAttr = 0x1F;
  pc::ConsoleGoto(5, 20);
  WriteAnsiLocal("\x1b[0J");
  EXPECT_EQ(RowText(1), std::string(kColumns, 'x')) << "status bar row";
  EXPECT_EQ(RowText(2), std::string(kColumns, 'x')) << "status bar row";
  // Window row 20 is screen row 22, because the window starts at screen row 3. Columns 1 to 4
  // survive, and the row text ends before the blanks.
  EXPECT_EQ(RowText(22), "xxxx");  // window row 20, cleared from column 5
  for (int y = 23; y <= kRows; ++y) EXPECT_EQ(RowText(y), "") << "screen row " << y;
  EXPECT_EQ(pc::CursorColumn(), 5);
  EXPECT_EQ(pc::CursorRow(), 20);
}

TEST_F(AnsiEmulatorTest, Renditions) {
  struct Case {
    const char* sequence;
    uint8_t attr;  // from light grey on black with no renditions
  };
  // The low digit is the foreground and the high digit the background, with 0x08 for bold and 0x80
  // for blink. So 1;33;44 gives 6 + 8 = 0x0E on blue, 0x1E. Reverse is remembered across
  // sequences: after 7 a foreground colour goes to the background, which makes 31 give 0x40.
  const Case cases[] = {
      {"\x1b[1;33;44m", 0x1E},
      {"\x1b[1;33;44m\x1b[0m", 0x07},
      {"\x1b[m", 0x0F},  // an omitted parameter is 1, bold
      {"\x1b[4m", 0x0F},
      {"\x1b[5m", 0x87},
      {"\x1b[6m", 0x87},
      {"\x1b[8m", 0x00},
      {"\x1b[1;8m", 0x08},  // bold is put back after each parameter
      {"\x1b[7m", 0x70},
      {"\x1b[7m\x1b[31m", 0x40},  // red lands on the background
      {"\x1b[7m\x1b[42m", 0x72},
      {"\x1b[7;27m", 0x07},
      {"\x1b[44m\x1b[7m", 0x71},
      {"\x1b[1;37;40m\x1b[32m", 0x0A},
      {"\x1b[5;44m\x1b[41m", 0xC7},
      {"\x1b[36;45m", 0x53},
      {"\x1b[99;38;2m", 0x07},
      {"\x1b[30;47m\x1b[0m\x1b[34m", 0x01},
  };
  for (const Case& c : cases) {
    // Bold and reverse live in the emulator and not only in the attribute, so both must be reset
    // or one case would colour the next.
    ansiEmulator = AnsiEmulator{};
    pc::consoleAttr = consoletest::kLightGrey;
    WriteAnsiLocal(c.sequence);
    EXPECT_EQ(pc::consoleAttr, c.attr) << c.sequence + 1;
  }
}

TEST_F(AnsiEmulatorTest, TextIsDrawnInTheRenditionsAttribute) {
  WriteAnsiLocal("\x1b[1;33;44mA\x1b[0mB");
  EXPECT_EQ(CharAt(1, 1), 'A');
  EXPECT_EQ(AttrAt(1, 1), 0x1E);
  EXPECT_EQ(CharAt(2, 1), 'B');
  EXPECT_EQ(AttrAt(2, 1), 0x07);
}

TEST_F(AnsiEmulatorTest, LineFeedOnTheLastRowScrollsInABlackRow) {
  FillScreen('x', 0x07);
  pc::consoleAttr = 0x1F;  // bright white on blue
  pc::ConsoleGoto(7, kRows);
  WriteAnsiLocal("\n");
  EXPECT_EQ(pc::consoleAttr, 0x1F);
  EXPECT_EQ(RowText(kRows - 1), std::string(kColumns, 'x'));
  for (int x = 1; x <= kColumns; ++x) {
    ASSERT_EQ(CharAt(x, kRows), ' ') << x;
    // The new row keeps the foreground and loses the background: 0x1F becomes 0x0F. The current
    // attribute itself must come out unchanged.
    ASSERT_EQ(AttrAt(x, kRows), 0x0F) << x;
  }
  EXPECT_EQ(pc::CursorRow(), kRows);
  WriteAnsiLocal("z");
  EXPECT_EQ(AttrAt(pc::CursorColumn() - 1, kRows), 0x1F) << "text keeps the blue background";
}

TEST_F(AnsiEmulatorTest, FormFeedClearsAndBellBeeps) {
  FillScreen('x', 0x07);
  pc::consoleAttr = 0x20;
  pc::ConsoleGoto(40, 12);
  WriteAnsiLocal("\f");
  EXPECT_EQ(RowText(12), "");
  EXPECT_EQ(AttrAt(80, 25), 0x20);
  EXPECT_EQ(pc::CursorColumn(), 1);
  EXPECT_EQ(pc::CursorRow(), 1);
  // The log keeps growing, so its size before the bell is the index of the first new tone.
  size_t before = pc::ToneLog().size();
  WriteAnsiLocal("\a");
  ASSERT_GT(pc::ToneLog().size(), before);
  EXPECT_EQ(pc::ToneLog()[before].hz, 400u);
  EXPECT_EQ(RowText(1), "") << "the bell draws nothing";
}

TEST_F(AnsiEmulatorTest, RejectedAndUnknownSequencesAreShownWithoutTheEscape) {
  struct Case {
    const char* input;
    const char* shown;
  };
  // The replay shows what was collected plus the character that caused the rejection, except where
  // noted. In the digits case the bracket and nine digits fill the ten places, so Z is lost.
  const Case cases[] = {
      {"\x1bX", "X"},
      {"\x1b[6n", "[6n"},
      {"\x1b[1;;2H", "[1;;2H"},
      {"\x1b[;;H", "[;;H"},
      // The fifth ";" rejects and is lost; "6m" follows as text.
      {"\x1b[1;2;3;4;5;6m", "[1;2;3;4;56m"},
      // Only ten characters after the escape are kept for the replay.
      {"\x1b[123456789Z", "[123456789"},
      {"a\x1b[2;3xb", "a[2;3xb"},
  };
  for (const Case& c : cases) {
    pc::consoleAttr = consoletest::kLightGrey;
    pc::ClearConsoleWindow();
    WriteAnsiLocal(c.input);
    EXPECT_EQ(RowText(1), c.shown) << c.input + 1;
    EXPECT_EQ(pc::consoleAttr, consoletest::kLightGrey) << c.input + 1;
    EXPECT_EQ(ansiEmulator.parserState, ParserState::Normal);
  }
}

TEST_F(AnsiEmulatorTest, BellInsideAnUnknownSequenceStillBeeps) {
  size_t before = pc::ToneLog().size();
  // The bell ends the sequence, so the bracket is replayed as text, the tone sounds and x is plain
  // text again.
  WriteAnsiLocal("\x1b[\ax");
  EXPECT_EQ(RowText(1), "[x");
  EXPECT_GT(pc::ToneLog().size(), before);
}

// Every split point of a mixed text gives the same screen as one write.
TEST_F(AnsiEmulatorTest, SequencesSplitAcrossWrites) {
  // The text mixes accepted sequences, a rejected one and line ends, so splits fall inside each
  // kind.
  const std::string text =
      "ab\x1b[1;33;44mC\x1b[2;5Hx\x1b[6n\x1b[7m\x1b[31mR\x1b[0m\r\n\x1b[3C\x1b[Ky";
  auto screen = [] {
    // Each cell is two bytes, character and attribute, so a wrong colour also counts as a
    // difference.
    std::vector<uint8_t> cells(kColumns * kRows * 2);
    pc::CopyFromMemory(pc::kColourTextSegment, 0, cells.data(), uint32_t(cells.size()));
    return cells;
  };
  consoletest::BootMachine();
  WriteAnsiLocal(PString(text));
  std::vector<uint8_t> whole = screen();
  // This checks the reference itself; otherwise two equally wrong screens would compare as equal.
  ASSERT_EQ(CharAt(5, 2), 'x');
  for (size_t split = 1; split < text.size(); ++split) {
    // Each split starts from a fresh boot, so nothing from the previous one can reach the
    // comparison.
    consoletest::BootMachine();
    WriteAnsiLocal(PString(text.substr(0, split)));
    WriteAnsiLocal(PString(text.substr(split)));
    EXPECT_EQ(screen(), whole) << "split at " << split;
  }
}

}  // namespace
