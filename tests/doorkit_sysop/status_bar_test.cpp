// The status bar: each page's two rows with their highlighting, the marks,
// the window beneath the bar, and the switch between 25 and 43/50 lines.
#include "doorkit/sysop/status_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "doorkit/sysop/bar_pages.h"
#include "pc/crt/console.h"
#include "tests/doorkit_sysop/sysop_fixture.h"

namespace {

constexpr uint8_t kBarAttr = 0x70;        // black on light grey
constexpr uint8_t kHighlightAttr = 0x74;  // red on light grey

std::string Pad(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// A bar row as the page table writes it: "^" switches to the highlight and
// back; the row ends in blanks to column 80.
void ExpectBarRow(int row, const std::string& marked) {
  bool high = false;
  int column = 1;
  for (char c : marked) {
    if (c == '^') {
      high = !high;
      continue;
    }
    ASSERT_LE(column, 80) << marked;
    EXPECT_EQ(Row(row)[column - 1], c) << "row " << row << " column " << column;
    EXPECT_EQ(Attr(column, row), high ? kHighlightAttr : kBarAttr)
        << "row " << row << " column " << column;
    ++column;
  }
  EXPECT_FALSE(high) << "marks not balanced: " << marked;
  for (; column <= 80; ++column) {
    EXPECT_EQ(Row(row)[column - 1], ' ') << "row " << row << " column " << column;
    EXPECT_EQ(Attr(column, row), kBarAttr) << "row " << row << " column " << column;
  }
}

class StatusBar : public ::testing::Test {
 protected:
  SysopMachine machine;
  void SetUp() override {
    PutDropString(0, "Kim Caller");
    PutDropString(31, "Westbury");
    PutDropString(1205, "likes ANSI");
    PutDropWord(1143, 100);
    PutDropWord(1149, 12);
    PutDropDword(1173, 3'500'000);
    PutDropWord(1139, 7);
    PutDropWord(1147, 42);
    PutDropWord(1151, 5);
    PutDropDword(1177, 12'999'999);
    PutDropWord(1141, 9);
    DoorSession.timeLimit = 60;
    PutDropDword(1251, 123456);
    PutDropDword(1272, 7654321);
    PutDropDword(1264, 2'000'000'000);
    PutDropDword(1255, 1);
    PutDropDword(1276, 0);
    PutDropWord(1268, 65535);
    PutDropDword(1307, 14400);
    PutDropWord(1260, 1650);
    PutDropString(103, "12-20-96");
    PutDropString(112, "01-02-95");
    PutDropDword(1311, 38400);
    PutDropWord(1262, 1700);
    PutDropString(94, "23:15");
    PutDropString(121, "04-05-70");
    DoorSession.doorTitle = PString(" The ^wall^ of this node");
  }
};

TEST_F(StatusBar, EachPageAsTheTableBuildsIt) {
  struct Case {
    int page;
    std::string row1, row2;
  } cases[] = {
      {1, " User [^" + Pad("Kim Caller", 30) + "^][^" + Pad("Westbury", 30) + "^]  Vip [ ]",
       " Comment [^" + Pad("likes ANSI", 45) + "^]  Help F5-F8   Chat [ ]"},
      {2, " LvL [^100^] UL(#/Mb) [^   12^/^    3^] Posted  [^    7^] Calls [^   42^]",
       " Min [^ 60^] DL(#/Mb) [^    5^/^   12^] Recived [^    9^] Kill User [ ]"},
      {3, " UL Week [^     123456^]      UL Month [^    7654321^]      Byte Cred [^ 2000000000^]",
       " DL Week [^          1^]      DL Month [^          0^]      File Cred [^      65535^]"},
      {4, " Baud rate  [^14400^] Top UL CPS [^1650^] Lastdate [^12-20-96^] First date [^01-02-95^]",
       " Lock rate [^ 38400^] Top DL CPS [^1700^] Lasttime [^23:15^] Birthdate  [^04-05-70^]"},
      {5, " Alt: [^C^]hat    Send [^G^]arbage    [^H^]ang Up    [^Q^]uit Door    Clean [^S^]creen",
       "      [^T^]ype File    [^Z^]end File  [^J^]ump 2 Dos [^L^]ockout"},
      {6, " Shift: [^\x18^] Inc Time 1 Min    [^\x1A^] Inc Time 5 Min    To Inc Acx 5 [^Page Up^]",
       "        [^\x19^] Dec Time 1 Min    [^\x1B^] Dec Time 5 Min    To Dec Acx 5 [^Page Down^]"},
      {7, " Shift: [^Insert^] Toggle Vip  User    [^Home^] Will Send Bell To Wpke User Up ;)",
       "        [^Delete^] Toggle Kill User    [^End^]  Toggle 25/43/50 Screen Lines Mode"},
      {8, " [^F1^]..[^F4^] Information  [^F5^] Help: Alt Keys  [^F6^] Help: Arrow/PgUp/PgDn Keys",
       " [^F7^] Help: Ins/Home/Del/End Keys  [^F9^] About Door  [^F10^] Removes The Bar"},
      {9, " The ^wall^ of this node", kKitCreditLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    ShowBarPage(static_cast<uint8_t>(c.page));
    EXPECT_EQ(DoorSession.statusBarPage, c.page);
    EXPECT_TRUE(DoorSession.statusBarShown);
    ExpectBarRow(1, c.row1);
    ExpectBarRow(2, c.row2);
  }
}

TEST_F(StatusBar, TheCreditLineNamesTheKitInItsFrame) {
  std::string credit(kKitCreditLine);
  EXPECT_EQ(credit.rfind(" \xC4\xC4^[^ Using ^MORBiN^ Version 2.67", 0), 0u);
  EXPECT_EQ(credit.substr(credit.size() - 5), "^]^\xC4\xC4");
}

TEST_F(StatusBar, MarksOverTheBoxesBlinkInTheirColours) {
  DoorSession.dropRecord[1193] = 1;  // VIP
  DoorSession.dropRecord[1285] = 1;  // chat request
  DoorSession.dropRecord[1184] = 1;  // kill
  ShowBarPage(1);
  EXPECT_EQ(Row(1)[77], '\x04');
  EXPECT_EQ(Attr(78, 1), 0xFA);  // blinking light green on light grey
  EXPECT_EQ(Row(2)[77], '\x04');
  EXPECT_EQ(Attr(78, 2), 0xFC);  // blinking light red
  EXPECT_EQ(Row(1)[76], '[');
  EXPECT_EQ(Row(1)[78], ']');
  ShowBarPage(2);
  EXPECT_EQ(Row(2)[61], '\x04');
  EXPECT_EQ(Attr(62, 2), 0xFC);

  DoorSession.dropRecord[1193] = 0;
  DoorSession.dropRecord[1184] = 0;
  ShowBarPage(1);
  EXPECT_EQ(Row(1)[77], ' ');
  ShowBarPage(2);
  EXPECT_EQ(Row(2)[61], ' ');
}

TEST_F(StatusBar, MonochromeColoursForFields) {
  DoorSession.monochrome = true;
  struct Case {
    uint8_t foreground, background, attr;
  } cases[] = {
      {0x8A, 15, 0x8F},                   // a mark: blinking white on black
      {0x8C, 15, 0x8F}, {0, 15, 0x07},    // dim colours become light grey on black
      {6, 15, 0x07},    {9, 15, 0x0F},    // bright ones white
      {0x81, 15, 0x87}, {7, 15, 0x07},    // grey and white stay
      {15, 15, 0x0F},   {0x8A, 7, 0xF0},  // on light grey only blink survives
      {0x80, 7, 0x70},  {0x0C, 7, 0x70},
  };
  for (const Case& c : cases) {
    DrawBarField(c.foreground, c.background, 5, 1, PString("x"));
    EXPECT_EQ(Attr(5, 1), c.attr) << int(c.foreground) << " on " << int(c.background);
    EXPECT_EQ(Row(1)[4], 'x');
  }
}

TEST_F(StatusBar, FieldsOffTheBarAndPastColumn80AreNotDrawn) {
  pc::consoleAttr = 0x1E;
  pc::ClearConsoleWindow();
  std::string row3 = Row(3);
  DrawBarField(15, 1, 1, 3, PString("no"));
  DrawBarField(15, 1, 0, 1, PString("no"));
  DrawBarField(15, 1, 81, 1, PString("no"));
  DrawBarField(15, 1, 79, 2, PString("abcd"));
  EXPECT_EQ(Row(3), row3);
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Row(2).substr(78), "ab");
  EXPECT_EQ(Attr(79, 2), 0x1F);
}

TEST_F(StatusBar, FullWidthLinesLeaveTheRowsBelowAlone) {
  WriteText(PString("\x1b[2Jdoor text on row 3"));
  std::string row3 = Row(3);
  DrawBar(PString(std::string(90, 'a')), PString(std::string(80, 'b') + "^" + std::string(5, 'c')));
  EXPECT_EQ(Row(1), std::string(80, 'a'));
  EXPECT_EQ(Row(2), std::string(80, 'b'));
  EXPECT_EQ(Row(3), row3);
  // The window now begins below the bar, row 3 kept.
  EXPECT_EQ(pc::GetConsoleWindow().top, 3);
  EXPECT_EQ(Row(3), row3);
}

TEST_F(StatusBar, ControlBytesInAFieldShowAsGlyphs) {
  PutDropString(0, "a\rb\nc\ad\be");
  ShowBarPage(1);
  EXPECT_EQ(Row(1).substr(0, 16), " User [a\rb\nc\ad\be");
  EXPECT_EQ(Row(3), std::string(80, ' '));
}

TEST_F(StatusBar, TheCursorKeepsItsScreenPlaceWhenTheBarAppears) {
  struct Case {
    int column, row;  // on the whole screen before the bar
    int wantColumn, wantRow;
  } cases[] = {
      {5, 10, 5, 10},
      {80, 24, 80, 24},
      {7, 3, 7, 3},
      // A cursor under the bar goes to the window's first row.
      {12, 1, 12, 3},
      {1, 2, 1, 3},
  };
  for (const Case& c : cases) {
    SysopMachine fresh;
    pc::ConsoleGoto(c.column, c.row);
    pc::consoleAttr = 0x1E;
    ShowBarPage(5);
    EXPECT_EQ(CursorX(), c.wantColumn) << c.column << "," << c.row;
    EXPECT_EQ(CursorY(), c.wantRow) << c.column << "," << c.row;
    EXPECT_EQ(pc::consoleAttr, 0x1E);
    pc::ConsoleWriteChar('#');
    EXPECT_EQ(Row(c.wantRow)[c.wantColumn - 1], '#');
  }
}

TEST_F(StatusBar, DoorTextScrollsBeneathTheBar) {
  ShowBarPage(5);
  std::string row1 = Row(1), row2 = Row(2);
  std::vector<uint8_t> attrs;
  for (int row = 1; row <= 2; ++row) {
    for (int column = 1; column <= 80; ++column) attrs.push_back(Attr(column, row));
  }
  for (int i = 0; i < 40; ++i) WriteLine(PString("line " + std::to_string(i)));
  WriteText(PString("\x1b[1;1Hhome\x1b[2J"));
  WriteText(PString("\x1b[H\x1b[Aup"));
  EXPECT_EQ(Row(1), row1);
  EXPECT_EQ(Row(2), row2);
  EXPECT_EQ(Row(3).substr(0, 3), "up ");
  std::vector<uint8_t> attrsAfter;
  for (int row = 1; row <= 2; ++row) {
    for (int column = 1; column <= 80; ++column) attrsAfter.push_back(Attr(column, row));
  }
  EXPECT_EQ(attrsAfter, attrs);
}

TEST_F(StatusBar, RemovingTheBarGivesTheWindowBackAndF1NarrowsItAgain) {
  pc::consoleAttr = 0x1E;
  ShowBarPage(7);
  pc::ConsoleGoto(4, 5);  // screen row 7
  ShowBarPage(kRemoveBarPage);
  EXPECT_FALSE(DoorSession.statusBarShown);
  EXPECT_EQ(DoorSession.statusBarPage, 7);
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Row(2), std::string(80, ' '));
  EXPECT_EQ(Attr(1, 1), 0x1E);
  EXPECT_EQ(Attr(80, 2), 0x1E);
  EXPECT_EQ(pc::GetConsoleWindow().top, 1);
  EXPECT_EQ(CursorX(), 4);
  EXPECT_EQ(CursorY(), 7);

  // Hidden already: nothing changes.
  pc::ConsoleGoto(1, 1);
  WriteText(PString("door text"));
  ShowBarPage(kRemoveBarPage);
  EXPECT_EQ(Row(1).substr(0, 10), "door text ");

  ShowBarPage(1);
  EXPECT_EQ(pc::GetConsoleWindow().top, 3);
  EXPECT_EQ(pc::GetConsoleWindow().bottom, 25);
  EXPECT_EQ(Row(1).substr(0, 7), " User [");
  EXPECT_EQ(CursorY(), 3);  // the cursor was on row 1, under the bar
}

TEST_F(StatusBar, PageNumbersOutsideTheTableDoNothing) {
  for (uint8_t page : {0, 11, 255}) {
    ShowBarPage(page);
    EXPECT_FALSE(DoorSession.statusBarShown);
    EXPECT_EQ(DoorSession.statusBarPage, 0);
    EXPECT_EQ(Row(1), std::string(80, ' '));
  }
}

TEST(ScreenLines, ToggleKeepsBarWindowAndAttribute) {
  struct Case {
    pc::VideoAdapter video;
    int tallRows;  // rows after the first switch
    uint8_t mode;  // video mode after the second switch
  } cases[] = {
      {pc::VideoAdapter::kVga, 50, 3},
      {pc::VideoAdapter::kEga, 43, 3},
      {pc::VideoAdapter::kMda, 25, 7},
      {pc::VideoAdapter::kCga, 25, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.video));
    SysopMachine machine("", c.video);
    if (DoorSession.monochrome) {
      DoorSession.statusBarColour = 0;
      DoorSession.statusBarHighlight = 0;
    }
    PutDropDword(1251, 77);
    ShowBarPage(3);
    pc::consoleAttr = 0x1E;
    bool ega = IsEgaOrBetter();
    EXPECT_EQ(ega, c.tallRows != 25);

    ToggleScreenLines();
    EXPECT_EQ(pc::ScreenRows(), c.tallRows);
    EXPECT_EQ(DoorSession.tallTextMode, ega);
    EXPECT_EQ(pc::consoleAttr, 0x1E);
    EXPECT_EQ(pc::GetConsoleWindow().top, 3);
    EXPECT_EQ(pc::GetConsoleWindow().bottom, c.tallRows);
    EXPECT_EQ(Row(1).substr(0, 22), " UL Week [         77]");
    EXPECT_EQ(CursorY(), 3);
    // Text at the bottom of the tall screen scrolls under the bar.
    WriteText(PString("\x1b[" + std::to_string(c.tallRows - 2) + ";1Hbottom\r\nnext"));
    EXPECT_EQ(Row(1).substr(0, 9), " UL Week ");
    EXPECT_EQ(Row(c.tallRows).substr(0, 5), "next ");

    ToggleScreenLines();
    EXPECT_EQ(pc::ScreenRows(), 25);
    EXPECT_EQ(pc::CurrentVideoMode(), c.mode);
    EXPECT_FALSE(DoorSession.tallTextMode);
    EXPECT_EQ(pc::GetConsoleWindow().bottom, 25);
    EXPECT_EQ(Row(1).substr(0, 9), " UL Week ");
  }
}

TEST(ScreenLines, WithoutTheBarTheWindowIsTheWholeScreen) {
  SysopMachine machine;
  ToggleScreenLines();
  EXPECT_EQ(pc::ScreenRows(), 50);
  EXPECT_EQ(pc::GetConsoleWindow().top, 1);
  EXPECT_EQ(pc::GetConsoleWindow().bottom, 50);
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

}  // namespace
