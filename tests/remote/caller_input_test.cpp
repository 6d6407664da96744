// minibbs's reading of what a telnet caller types: the protocol taken out,
// a line edited with echo, whatever way the bytes are split.
#include "tools/minibbs/caller_input.h"

#include <gtest/gtest.h>

#include <string>

namespace minibbs {
namespace {

using namespace std::string_literals;

// The characters a byte stream gives, fed in pieces of `chunk` bytes; '|'
// stands for Enter and '#' for a cursor position report.
std::string Characters(const std::string& bytes, size_t chunk) {
  CallerInput input;
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    for (char b : bytes.substr(at, chunk)) {
      int c = FeedCallerByte(input, uint8_t(b));
      if (c == kCursorReport)
        out.push_back('#');
      else if (c != kNone)
        out.push_back(c == kEnter ? '|' : char(c));
    }
  }
  return out;
}

TEST(CallerInput, ProtocolIsTakenOutAndLineEndsAreOneEnter) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string characters;  // '|' for Enter
  };
  const Case cases[] = {
      {"plain text", "abc", "abc"},
      {"CR LF", "a\r\nb", "a|b"},
      {"CR NUL", "a\r\0b"s, "a|b"},
      {"lone CR and lone LF", "a\rb\nc", "a|b|c"},
      {"two Enters", "\r\r\n", "||"},
      {"negotiation", "\xff\xfd\x01x\xff\xfb\x03y", "xy"},
      {"subnegotiation with a doubled IAC inside", "\xff\xfa\x18\x00VT\xff\xff\x31\xff\xf0z"s, "z"},
      {"doubled IAC is the byte FFh", "\xff\xff", "\xff"},
      {"two-byte commands", "\xff\xf1\xff\xf6q", "q"},
      {"cursor and function keys are no text", "a\x1b[Ab\x1bOPc\x1b[15~d", "abcd"},
      {"Esc and then a key", "\x1bq", "q"},
      {"a cursor position report", "\x1b[12;34Rz", "#z"},
      {"a telnet command inside a report", "\x1b[1\xff\xfd\x01;2R", "#"},
      {"a private report is none", "\x1b[?1;2R", ""},
      {"three parameters make no report", "\x1b[1;2;3R", ""},
      {"a sequence broken off by Enter", "\x1b[1\r", "|"},
      {"a sequence of any length", "\x1b[" + std::string(1000, '7') + "mk", "k"},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t(1), size_t(2), size_t(64)}) {
      EXPECT_EQ(Characters(c.bytes, chunk), c.characters) << c.name << ", chunks of " << chunk;
    }
  }
}

// CPR (ECMA-48 8.3.14): CSI row ; column R, a missing or 0 parameter 1.
TEST(CallerInput, CursorPositionReportsAreRead) {
  struct Case {
    std::string bytes;
    int row, column;
  };
  const Case cases[] = {
      {"\x1b[7;2R", 7, 2}, {"\x1b[25;80R", 25, 80},     {"\x1b[;R", 1, 1},
      {"\x1b[0;3R", 1, 3}, {"\x1b[123456;5R", 9999, 5},
  };
  for (const Case& c : cases) {
    CallerInput input;
    int last = kNone;
    for (char b : c.bytes) last = FeedCallerByte(input, uint8_t(b));
    EXPECT_EQ(last, kCursorReport) << c.bytes.substr(1);
    EXPECT_EQ(input.report.row, c.row) << c.bytes.substr(1);
    EXPECT_EQ(input.report.column, c.column) << c.bytes.substr(1);
  }
}

TEST(CallerInput, LineEditorEchoesKeepsTheLimitAndTakesBackspace) {
  LineEditor line;
  line.maxLength = 3;
  std::string echo;
  for (int c :
       std::initializer_list<int>{'a', 'b', 0x08, 'c', 'd', 'e', 0x1B, 0x7F, 'x', kEnter, 'z'}) {
    echo += EditLine(line, c);
  }
  EXPECT_EQ(line.text, "acx");
  EXPECT_TRUE(line.done);
  EXPECT_EQ(echo, "ab\b \bcd\b \bx\r\n") << "e is past the limit, Esc is no character";
  LineEditor empty;
  EXPECT_EQ(EditLine(empty, 0x08), "") << "nothing to take back";
}

}  // namespace
}  // namespace minibbs
