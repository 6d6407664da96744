// The console runtime, checked in video memory and the BIOS data area, once
// writing directly and once through the video BIOS.
#include "pc/crt/console.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/bios/bios.h"
#include "pc/bios/keys.h"
#include "pc/bios/speaker.h"
#include "pc/core/machine.h"
#include "pc/core/scheduler.h"
#include "pc/util/calendar.h"

namespace pc {
namespace {

class ConsoleTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Boot(VideoAdapter::kVga); }

  void Boot(VideoAdapter adapter) {
    MachineConfig c;
    c.clock.mode = ClockMode::kManual;
    c.clock.startLocalSeconds = DaysFromCivil(2026, 12, 22) * 86400;
    c.video = adapter;
    ResetMachine(c);
    InstallBios();
    consoleViaBios = GetParam();
    consoleBreakAction = nullptr;
    InitConsoleRuntime();
  }

  // 1-based whole-screen cell of page 0: character low, attribute high.
  static uint16_t Cell(int x, int y, uint16_t segment = kColourTextSegment) {
    const uint8_t* p = MemoryAt(Linear(segment, uint16_t(((y - 1) * 80 + (x - 1)) * 2)));
    return uint16_t(p[0] | p[1] << 8);
  }
  static std::string Row(int y, int fromX, int toX) {
    std::string s;
    for (int x = fromX; x <= toX; ++x) s += char(Cell(x, y) & 0xFF);
    return s;
  }
  // The BIOS cursor of page 0, 1-based whole-screen.
  static int BiosX() { return *MemoryAt(Linear(kBiosDataSegment, 0x50)) + 1; }
  static int BiosY() { return *MemoryAt(Linear(kBiosDataSegment, 0x51)) + 1; }
};

TEST_P(ConsoleTest, StartsOnTheWholeScreenWithTheAttributeUnderTheCursor) {
  ConsoleWindow w = GetConsoleWindow();
  EXPECT_EQ(w.left, 1);
  EXPECT_EQ(w.top, 1);
  EXPECT_EQ(w.right, 80);
  EXPECT_EQ(w.bottom, 25);
  EXPECT_EQ(consoleAttr, 0x07);
  EXPECT_EQ(CurrentVideoMode(), 3);
  EXPECT_EQ(ScreenColumns(), 80);
  EXPECT_EQ(ScreenRows(), 25);
}

TEST_P(ConsoleTest, WritesCellsInTheAttributeAndMovesTheBiosCursor) {
  consoleAttr = 0x1E;
  ConsoleGoto(10, 5);
  ConsoleWrite("Hi");
  EXPECT_EQ(Cell(10, 5), 0x1E00 | 'H');
  EXPECT_EQ(Cell(11, 5), 0x1E00 | 'i');
  EXPECT_EQ(Cell(12, 5), 0x0720);
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 5);
  EXPECT_EQ(BiosX(), 12);
  EXPECT_EQ(BiosY(), 5);
}

TEST_P(ConsoleTest, ControlCharacters) {
  ConsoleGoto(5, 3);
  ConsoleWrite("ab\b");
  EXPECT_EQ(CursorColumn(), 6);
  EXPECT_EQ(Cell(6, 3) & 0xFF, 'b');  // backspace does not erase
  ConsoleWrite("\r");
  EXPECT_EQ(CursorColumn(), 1);
  ConsoleWrite("\b");  // not past the left edge
  EXPECT_EQ(CursorColumn(), 1);
  ConsoleWrite("\n");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
  size_t tones = ToneLog().size();
  ConsoleWrite("\a");
  ASSERT_GT(ToneLog().size(), tones);
  EXPECT_TRUE(ToneLog().back().on);
  EXPECT_EQ(Cell(1, 4), 0x0720);  // the bell draws nothing
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_P(ConsoleTest, WrapsAtColumn80AndScrollsTheLastRow) {
  ConsoleGoto(1, 1);
  ConsoleWrite("top");
  ConsoleGoto(79, 25);
  consoleAttr = 0x4F;
  ConsoleWrite("xyz");
  // 'x' and 'y' filled the last row, 'z' wrapped onto a fresh row after a scroll.
  EXPECT_EQ(Cell(79, 24), 0x4F00 | 'x');
  EXPECT_EQ(Cell(80, 24), 0x4F00 | 'y');
  EXPECT_EQ(Cell(1, 25), 0x4F00 | 'z');
  EXPECT_EQ(Cell(2, 25), 0x4F20);  // the new row is blank in consoleAttr
  EXPECT_EQ(Row(1, 1, 3), "   ");  // the top row scrolled away
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_P(ConsoleTest, ScrollsOnlyInsideASmallerWindow) {
  for (int y = 1; y <= 25; ++y) {
    ConsoleGoto(1, y);
    ConsoleWrite(std::string(80, char('A' + y - 1)));
  }
  // The last write wrapped and scrolled: rows now hold B..Y and a blank one.
  ClearConsoleWindow();
  for (int y = 1; y <= 25; ++y) {
    ConsoleGoto(1, y);
    ConsoleWrite(std::string(y == 25 ? 79 : 80, char('A' + y - 1)));
  }
  SetConsoleWindow(11, 3, 30, 6);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  consoleAttr = 0x1F;
  ConsoleGoto(1, 4);
  ConsoleWrite("\n");
  // Window rows 2-4 moved up, the bottom window row is blank in 1Fh.
  EXPECT_EQ(Row(3, 11, 30), std::string(20, 'D'));
  EXPECT_EQ(Row(5, 11, 30), std::string(20, 'F'));
  EXPECT_EQ(Cell(11, 6), 0x1F20);
  EXPECT_EQ(Cell(30, 6), 0x1F20);
  // Outside the window nothing moved.
  EXPECT_EQ(Row(3, 1, 10), std::string(10, 'C'));
  EXPECT_EQ(Row(6, 31, 80), std::string(50, 'F'));
  EXPECT_EQ(Row(7, 1, 80), std::string(80, 'G'));
  EXPECT_EQ(Cell(10, 6), 0x0700 | 'F');
  EXPECT_EQ(CursorRow(), 4);
  // Wrapping at the window's right edge.
  ConsoleGoto(20, 1);
  ConsoleWrite("12");
  EXPECT_EQ(Cell(30, 3) & 0xFF, '1');
  EXPECT_EQ(Cell(11, 4) & 0xFF, '2');
  EXPECT_EQ(Cell(31, 3) & 0xFF, 'C');
}

TEST_P(ConsoleTest, GotoOutsideTheWindowIsIgnored) {
  SetConsoleWindow(1, 3, 80, 25);
  ConsoleGoto(5, 7);
  const int outside[][2] = {{0, 1}, {1, 0}, {81, 1}, {1, 24}, {-3, 2}, {200, 200}};
  for (const auto& p : outside) {
    ConsoleGoto(p[0], p[1]);
    EXPECT_EQ(CursorColumn(), 5) << p[0] << "," << p[1];
    EXPECT_EQ(CursorRow(), 7) << p[0] << "," << p[1];
  }
  ConsoleGoto(80, 23);
  EXPECT_EQ(BiosX(), 80);
  EXPECT_EQ(BiosY(), 25);
}

TEST_P(ConsoleTest, ImpossibleWindowIsIgnored) {
  SetConsoleWindow(1, 3, 80, 25);
  const int bad[][4] = {
      {0, 1, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {10, 1, 9, 25}, {1, 10, 80, 9}};
  for (const auto& b : bad) {
    SetConsoleWindow(b[0], b[1], b[2], b[3]);
    ConsoleWindow w = GetConsoleWindow();
    EXPECT_EQ(w.top, 3);
    EXPECT_EQ(w.right, 80);
  }
}

TEST_P(ConsoleTest, ClearWindowAndClearToEndOfLine) {
  ConsoleGoto(1, 2);
  ConsoleWrite(std::string(80, '#'));
  ConsoleGoto(1, 4);
  ConsoleWrite(std::string(80, '#'));
  SetConsoleWindow(1, 3, 40, 25);
  consoleAttr = 0x2A;
  ConsoleGoto(10, 2);  // screen row 4
  ClearToEndOfLine();
  EXPECT_EQ(CursorColumn(), 10);
  EXPECT_EQ(Row(4, 1, 9), std::string(9, '#'));
  EXPECT_EQ(Cell(10, 4), 0x2A20);
  EXPECT_EQ(Cell(40, 4), 0x2A20);
  EXPECT_EQ(Cell(41, 4), 0x0700 | '#');  // the window's right edge ends the clear
  ClearConsoleWindow();
  EXPECT_EQ(Cell(1, 4), 0x2A20);
  EXPECT_EQ(Cell(40, 25), 0x2A20);
  EXPECT_EQ(Cell(41, 4), 0x0700 | '#');
  EXPECT_EQ(Row(2, 1, 80), std::string(80, '#'));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(BiosY(), 3);
}

TEST_P(ConsoleTest, WritingStartsAtABiosCursorOutsideTheWindow) {
  SetConsoleWindow(1, 3, 80, 25);
  Regs r;
  r.ax = 0x0200;
  r.dx = 0x0000;  // row 1, column 1 of the screen
  CallInterrupt(0x10, r);
  EXPECT_EQ(CursorRow(), -1);
  consoleAttr = 0x70;
  ConsoleWrite("bar");
  EXPECT_EQ(Cell(1, 1), 0x7000 | 'b');
  EXPECT_EQ(Cell(3, 1), 0x7000 | 'r');
}

TEST_P(ConsoleTest, TallModeAndBack) {
  SetTextMode(3 | kFont8x8);
  EXPECT_EQ(ScreenRows(), 50);
  EXPECT_EQ(GetConsoleWindow().bottom, 50);
  ConsoleGoto(1, 50);
  ConsoleWrite("\n");
  EXPECT_EQ(CursorRow(), 50);
  SetTextMode(3);
  EXPECT_EQ(ScreenRows(), 25);
  EXPECT_EQ(GetConsoleWindow().bottom, 25);
}

TEST_P(ConsoleTest, ModeSetBehindTheConsolesBackKeepsWritingOnTheScreen) {
  SetTextMode(3 | kFont8x8);
  Regs r;
  r.ax = 0x0003;  // back to 25 rows through the BIOS alone
  CallInterrupt(0x10, r);
  ConsoleGoto(1, 40);  // no such row now
  EXPECT_EQ(CursorRow(), 1);
  ConsoleGoto(1, 25);
  ConsoleWrite("a\nb");
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(Cell(1, 24) & 0xFF, 'a');
  EXPECT_EQ(Cell(2, 25) & 0xFF, 'b');  // a line feed keeps the column
}

TEST_P(ConsoleTest, MonochromeWritesAtB000) {
  Boot(VideoAdapter::kMda);
  EXPECT_EQ(CurrentVideoMode(), 7);
  ConsoleWrite("m");
  EXPECT_EQ(Cell(1, 1, kMonoTextSegment), 0x0700 | 'm');
}

TEST_P(ConsoleTest, FastConsoleOutputInterruptWritesThroughTheConsole) {
  SetConsoleWindow(1, 3, 80, 25);
  consoleAttr = 0x1E;
  Regs r;
  r.ax = 'Q';
  CallInterrupt(0x29, r);
  EXPECT_EQ(Cell(1, 3), 0x1E00 | 'Q');
  EXPECT_EQ(CursorColumn(), 2);
}

TEST_P(ConsoleTest, ExtendedKeyComesAsZeroThenScanCode) {
  QueueKeyStroke(StrokeForKey(PcKey::kF1, 0));
  QueueKeyStroke(StrokeForChar('x', 0));
  DeliveryPoint();
  EXPECT_TRUE(ConsoleKeyPressed());
  EXPECT_EQ(ConsoleReadKey(), 0);
  EXPECT_TRUE(ConsoleKeyPressed());
  EXPECT_EQ(ConsoleReadKey(), 0x3B);
  EXPECT_EQ(ConsoleReadKey(), 'x');
  EXPECT_FALSE(ConsoleKeyPressed());
}

int g_breaks = 0;
void CountBreak() { ++g_breaks; }

TEST_P(ConsoleTest, CtrlBreakActsAtTheNextConsoleOperation) {
  g_breaks = 0;
  consoleBreakAction = CountBreak;
  QueueKeyStroke(StrokeForChar('a', 0));
  QueueKeyStroke(CtrlBreakStroke());
  DeliveryPoint();
  EXPECT_TRUE(consoleCheckBreak);
  EXPECT_EQ(g_breaks, 0);
  ConsoleWrite("x");
  EXPECT_EQ(g_breaks, 1);
  EXPECT_FALSE(consoleCheckBreak);
  // The break emptied the buffer: its own word is no key either.
  EXPECT_FALSE(ConsoleKeyPressed());
  ConsoleWrite("y");
  EXPECT_EQ(g_breaks, 1);
}

TEST_P(ConsoleTest, CtrlBreakWhileWaitingForAKeyIsNotReturnedAsAKey) {
  g_breaks = 0;
  consoleBreakAction = CountBreak;
  // Pressed while the program waits: the break, a second later a key.
  ScheduleAfter(kNsPerSecond, [] { QueueKeyStroke(CtrlBreakStroke()); });
  ScheduleAfter(2 * kNsPerSecond, [] { QueueKeyStroke(StrokeForChar('k', 0)); });
  EXPECT_EQ(ConsoleReadKey(), 'k');
  EXPECT_EQ(g_breaks, 1);
}

INSTANTIATE_TEST_SUITE_P(DirectAndBios, ConsoleTest, ::testing::Values(false, true),
                         [](const auto& paramInfo) {
                           return paramInfo.param ? "ViaBios" : "Direct";
                         });

}  // namespace
}  // namespace pc
