#include "console/format.h"

#include <gtest/gtest.h>

#include "console/ansi_sequence.h"

namespace {

TEST(StrToInt, AcceptsOneWholeIntegerAfterBlanks) {
  struct Case {
    const char* text;
    int16_t value;
  };
  for (Case c : {Case{"", 0}, Case{"12x", 0}, Case{"12 ", 0}, Case{" 42", 42}, Case{"-17", -17},
                 Case{"+5", 5}, Case{"-", 0}, Case{"  ", 0}, Case{"1 2", 0}, Case{"007", 7},
                 Case{"32767", 32767}, Case{"-32768", -32768}, Case{"32768", 0},
                 Case{"99999999999", 0}, Case{"--1", 0}}) {
    EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(IntToStr, RightAlignsInTheWidth) {
  EXPECT_EQ(IntToStr(42, 5), "   42");
  EXPECT_EQ(IntToStr(-42, 5), "  -42");
  EXPECT_EQ(IntToStr(12345, 2), "12345");
  EXPECT_EQ(IntToStr(0, 0), "0");
  EXPECT_EQ(IntToStr(-2147483647 - 1, 0), "-2147483648");
}

TEST(PadAndCentre, GiveExactlyTheWidth) {
  struct Case {
    const char* text;
    uint8_t width;
    char fill;
    const char* padded;
    const char* centred;
  };
  for (Case c : {Case{"abc", 6, '.', "abc...", ".abc.."}, Case{"abcdef", 3, ' ', "abc", "bcd"},
                 Case{"abcdefg", 4, ' ', "abcd", "bcde"}, Case{"", 3, '-', "---", "---"},
                 Case{"ab", 2, '*', "ab", "ab"}, Case{"abc", 0, ' ', "", ""},
                 Case{"x", 4, '=', "x===", "=x=="}}) {
    EXPECT_EQ(PadRight(c.text, c.width, c.fill), c.padded) << c.text << " " << int(c.width);
    EXPECT_EQ(CentreText(c.text, c.width, c.fill), c.centred) << c.text << " " << int(c.width);
  }
}

TEST(TextHelpers, LeftUpperAndTwoDigits) {
  EXPECT_EQ(LeftText("abcdef", 3), "abc");
  EXPECT_EQ(LeftText("ab", 3), "ab");
  // Code page 437 letters (\x84 is a-umlaut) are left alone.
  EXPECT_EQ(UpperCase("az AZ 09 {}`@ \x84"), "AZ AZ 09 {}`@ \x84");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(1997), "1997");
}

TEST(AnsiSequence, ForegroundFromAttribute) {
  struct Case {
    uint8_t attribute;
    const char* sequence;
  };
  for (Case c : {Case{0, "\x1b[0;30"}, Case{7, "\x1b[0;37"}, Case{15, "\x1b[0;1;37"},
                 Case{1, "\x1b[0;34"}, Case{14, "\x1b[0;1;33"}, Case{4, "\x1b[0;31"},
                 Case{3, "\x1b[0;36"}, Case{128, "\x1b[5;30"}, Case{140, "\x1b[5;1;31"}}) {
    EXPECT_EQ(AnsiForeground(c.attribute), c.sequence) << int(c.attribute);
  }
}

TEST(AnsiSequence, BackgroundFromColour) {
  const char* expected[8] = {"\x1b[40", "\x1b[44", "\x1b[42", "\x1b[46",
                             "\x1b[41", "\x1b[45", "\x1b[43", "\x1b[47"};
  for (uint8_t colour = 0; colour < 8; ++colour) {
    EXPECT_EQ(AnsiBackground(colour), expected[colour]) << int(colour);
  }
}

}  // namespace
