// The line editor, driven by a scripted key source; what both sides see is
// checked in video memory.
#include "doorkit/input/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/input/key_wait.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "tests/support/door/door_fixture.h"

namespace {

// Key codes as GetKey gives them.
const std::string kEnter = "\r", kEsc = "\x1b", kBksp = "\b", kLeft = "\xCB", kRight = "\xCD",
                  kHome = "\xC7", kEnd = "\xCF", kDel = "\xD3", kUp = "\xC8", kDown = "\xD0";

std::string scriptedKeys;
size_t nextKeyIndex = 0;
// The field as it stood when the editor asked for its first key, and the
// cursor when it asked for its last.
std::string rowAtFirstKey;
int columnAtFirstKey = 0;
int columnAtLastKey = 0;

uint8_t ScriptedKey() {
  if (nextKeyIndex == 0) {
    rowAtFirstKey = ScreenRow(1);
    columnAtFirstKey = CursorScreenColumn();
  }
  columnAtLastKey = CursorScreenColumn();
  // Past the script the editor gets Enter, so a faulty case cannot hang.
  if (nextKeyIndex >= scriptedKeys.size()) return '\r';
  return static_cast<uint8_t>(scriptedKeys[nextKeyIndex++]);
}

struct EditCase {
  const char* name;
  std::string initial;
  int max;
  bool clear;
  bool upper;
  char fill;
  std::string keys;
  std::string result;
  bool escaped;
  std::string field;  // the field's columns on screen afterwards
};

class LineEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    BootDoorMachine(LocalSeconds(12, 0, 0));
    ClearScreen();
  }
  PString Run(const EditCase& c) {
    scriptedKeys = c.keys;
    nextKeyIndex = 0;
    PString text(c.initial);
    InputLineFrom(ScriptedKey, text, static_cast<uint8_t>(c.max), c.clear, c.upper, c.fill);
    return text;
  }
};

TEST_F(LineEditor, EditingTable) {
  const EditCase cases[] = {
      {"typed at the end", "", 5, false, false, '.', "ab" + kEnter, "ab", false, "ab   "},
      {"full field replaces its last", "", 3, false, false, ' ', "abcde" + kEnter, "abe", false,
       "abe"},
      {"overwrite in the middle", "", 10, false, false, ' ', "abc" + kLeft + kLeft + "X" + kEnter,
       "aXc", false, "aXc       "},
      {"backspace in the middle", "", 10, false, false, ' ',
       "abcd" + kLeft + kLeft + kBksp + kEnter, "acd", false, "acd       "},
      {"backspace at the end", "", 10, false, false, '.', "abc" + kBksp + kEnter, "ab", false,
       "ab        "},
      {"backspace, left at the start", "", 4, false, false, ' ', kBksp + kLeft + "ab" + kEnter,
       "ab", false, "ab  "},
      {"del in the middle", "", 10, false, false, ' ', "abcd" + kLeft + kLeft + kDel + kEnter,
       "abd", false, "abd       "},
      {"del at the start keeps the cursor there", "", 10, false, false, ' ',
       "abc" + kHome + kDel + "X" + kEnter, "Xc", false, "Xc        "},
      {"del at the end", "", 10, false, false, ' ', "abc" + kDel + kEnter, "abc", false,
       "abc       "},
      {"right and end at the end", "", 5, false, false, ' ', "ab" + kRight + kEnd + kEnter, "ab",
       false, "ab   "},
      {"right steps over", "", 5, false, false, ' ', "abc" + kHome + kRight + "X" + kEnter, "aXc",
       false, "aXc  "},
      {"home then end then type", "", 6, false, false, ' ',
       "abc" + kLeft + kHome + "X" + kEnd + "d" + kEnter, "Xbcd", false, "Xbcd  "},
      {"enter in the middle returns it all", "", 6, false, false, ' ',
       "abc" + kLeft + kLeft + kEnter, "abc", false, "abc   "},
      {"esc gives back the text passed in", "old", 10, false, false, ' ', "new" + kEsc, "old", true,
       "old       "},
      {"esc after clear gives empty", "old", 6, true, false, ' ', "x" + kEsc, "", true, "      "},
      {"initial text is edited", "old", 6, false, false, ' ', kBksp + "k" + kEnter, "olk", false,
       "olk   "},
      {"too long initial text is cut", "abcdef", 3, false, false, ' ', kEsc, "abc", true, "abc"},
      {"upper case only for a to z", "", 5, false, true, ' ', "a\x84z" + kEnter, "A\x84Z", false,
       "A\x84Z  "},
      {"high codes other than editing keys are typed", "", 5, false, false, ' ',
       "\xC9\xBB" + kEnter, "\xC9\xBB", false, "\xC9\xBB   "},
      {"control keys, up and down do nothing", "", 5, false, false, ' ',
       "a\t\x01" + kUp + kDown + "b" + kEnter, "ab", false, "ab   "},
      {"backspace in a full field", "", 3, false, false, ' ', "abc" + kLeft + kBksp + kEnter, "ac",
       false, "ac "},
      {"a field of no width takes nothing", "", 0, false, false, ' ', "ab" + kEnter, "", false, ""},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    PString result = Run(c);
    EXPECT_EQ(result.view(), c.result);
    EXPECT_EQ(DoorSession.inputEscaped, c.escaped);
    EXPECT_EQ(ScreenRow(1).substr(0, c.field.size()), c.field);
    // The line ends with a new line: the cursor is at the start of row 2.
    EXPECT_EQ(CursorScreenRow(), 2);
    EXPECT_EQ(CursorScreenColumn(), 1);
  }
}

TEST_F(LineEditor, EmptyFieldShowsTheFillWithTheCursorOnItsFirstCell) {
  Run({"", "", 5, false, false, '.', "ab" + kEnter, "ab", false, ""});
  EXPECT_EQ(rowAtFirstKey.substr(0, 6), "..... ");
  EXPECT_EQ(columnAtFirstKey, 1);
}

TEST_F(LineEditor, InitialTextShowsWithTheCursorBehindIt) {
  Run({"", "old", 8, false, false, '_', kEnter, "old", false, ""});
  EXPECT_EQ(rowAtFirstKey.substr(0, 9), "old_____ ");
  EXPECT_EQ(columnAtFirstKey, 4);
}

TEST_F(LineEditor, SeventyFourthCharacterReplacesTheSeventyThird) {
  std::string keys(72, 'a');
  keys += "bc" + kEnter;
  PString result = Run({"", "", 73, false, false, ' ', keys, "", false, ""});
  EXPECT_EQ(result.view(), std::string(72, 'a') + "c");
}

// The line's own text is written as typed on both screens: a colour code,
// an "@X" code or a macro in it is shown as its characters, never acted on,
// whichever write brings it (a key's echo, the Backspace repaint, the text
// passed in, the Esc restore).
TEST_F(LineEditor, TheLinesOwnTextIsWrittenAsTyped) {
  struct Case {
    const char* name;
    std::string initial;
    int max;
    std::string keys;
    std::string field;    // row 2's first columns afterwards
    int column;           // the cursor when the last key was asked for
    std::string written;  // the whole text the case writes at once
  } cases[] = {
      {"colour code, backspace in the middle", "", 10, "|14abc" + kLeft + kBksp + "X" + kEnter,
       "|14aX      ", 6, "|14ac"},
      {"macro, backspace in the middle", "", 10, "ab@CLS@cd" + kLeft + kBksp + kEnter,
       "ab@CLS@d   ", 8, "ab@CLS@d"},
      {"codes in the text passed in", "|14old@X1E@CLS@", 16, kEnter, "|14old@X1E@CLS@  ", 16,
       "|14old@X1E@CLS@"},
      {"codes in the text Esc restores", "|14ab@CLS@", 12, "x" + kEsc, "|14ab@CLS@   ", 12,
       "|14ab@CLS@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    UseScriptedLine();
    DoorSession.ansiEnabled = true;
    WriteText(PString("keep\r\n"));
    scriptedLine.sent.clear();
    Run({"", c.initial, c.max, false, false, ' ', c.keys, "", false, ""});
    EXPECT_EQ(ScreenRow(1).substr(0, 5), "keep ");
    EXPECT_EQ(ScreenRow(2).substr(0, c.field.size()), c.field);
    for (int column = 1; column <= static_cast<int>(c.field.size()); ++column) {
      EXPECT_EQ(ScreenAttr(column, 2), 0x07) << column;  // light grey on black, as booted
    }
    EXPECT_EQ(columnAtLastKey, c.column);
    // The caller gets nothing but characters and the editor's cursor moves.
    std::string sent = scriptedLine.sent;
    for (std::string move : {"\x1b[1D", "\r\n"}) {
      for (size_t at; (at = sent.find(move)) != std::string::npos;) sent.erase(at, move.size());
    }
    EXPECT_EQ(sent.find('\x1b'), std::string::npos) << scriptedLine.sent;
    EXPECT_NE(sent.find(c.written), std::string::npos) << scriptedLine.sent;
  }
}

// The Backspace repaint byte by byte, as the caller's terminal gets it.
TEST_F(LineEditor, BackspaceRepaintSendsTheLineAsTyped) {
  UseScriptedLine();
  DoorSession.ansiEnabled = true;
  Run({"", "", 10, false, false, ' ', "|14abc" + kLeft + kBksp + "X" + kEnter, "", false, ""});
  auto left = [](int n) {
    std::string moves;
    for (int i = 0; i < n; ++i) moves += "\x1b[1D";
    return moves;
  };
  EXPECT_EQ(scriptedLine.sent, std::string(10, ' ') + left(10) + "|14abc" + left(1) + left(5) +
                                   "|14ac" + std::string(5, ' ') + left(6) + "X" +
                                   std::string(5, ' ') + "\r\n");
}

}  // namespace
