// The terminal input decoder: byte sequences of real terminals to the
// keystrokes a PC keyboard gives for the same keys.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace host {
namespace {

using pc::KeyStroke;

constexpr uint8_t kShift = pc::kShiftFlagLeftShift;
constexpr uint8_t kCtrl = pc::kShiftFlagCtrl;
constexpr uint8_t kAlt = pc::kShiftFlagAlt;

// Character, scan code, shift flags.
KeyStroke K(uint8_t ascii, uint8_t scan, uint8_t flags = 0) {
  return KeyStroke{ascii, scan, flags, false};
}
const KeyStroke kBreak{0, 0, kCtrl, true};

struct Decoded {
  std::vector<KeyStroke> strokes;
  bool pending = false;
};

// Feeds the bytes one by one; with `expire`, the terminal then falls silent.
Decoded Decode(const std::string& bytes, bool expire = true) {
  KeyDecoder d;
  Decoded out;
  KeySink sink = [&](const KeyStroke& s) { out.strokes.push_back(s); };
  for (char c : bytes) DecodeKeyByte(d, uint8_t(c), sink);
  out.pending = KeyDecoderPending(d);
  if (expire) ExpireKeyDecoder(d, sink);
  return out;
}

std::string Show(const std::vector<KeyStroke>& strokes) {
  std::string s;
  char buf[32];
  for (const KeyStroke& k : strokes) {
    snprintf(buf, sizeof buf, "[%02X/%02X f%02X%s]", k.ascii, k.scan, k.shiftFlags,
             k.ctrlBreak ? " brk" : "");
    s += buf;
  }
  return s;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<KeyStroke> strokes;
};

TEST(KeyDecoder, SequencesOfCommonTerminals) {
  const Case cases[] = {
      {"plain letters", "aZ1", {K('a', 0x1E), K('Z', 0x2C, kShift), K('1', 0x02)}},
      {"shifted symbol", "!", {K('!', 0x02, kShift)}},
      {"Enter, Tab, Backspace as DEL and as BS",
       "\r\t\x7f\b",
       {K(0x0D, 0x1C), K(0x09, 0x0F), K(0x08, 0x0E), K(0x08, 0x0E)}},
      {"Ctrl-A and Ctrl-Z", "\x01\x1a", {K(0x01, 0x1E, kCtrl), K(0x1A, 0x2C, kCtrl)}},
      {"Ctrl-C is the break key", "\x03", {kBreak}},
      {"lone Esc after the pause", "\x1b", {K(0x1B, 0x01)}},
      {"F1-F4 as ESC O P..S",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {K(0, 0x3B), K(0, 0x3C), K(0, 0x3D), K(0, 0x3E)}},
      {"F1-F5 as ESC [ 11~..15~",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {K(0, 0x3B), K(0, 0x3C), K(0, 0x3D), K(0, 0x3E), K(0, 0x3F)}},
      {"F6-F12 as ESC [ 17~..24~",
       "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {K(0, 0x40), K(0, 0x41), K(0, 0x42), K(0, 0x43), K(0, 0x44), K(0, 0x85), K(0, 0x86)}},
      {"Linux console F1-F5",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {K(0, 0x3B), K(0, 0x3C), K(0, 0x3D), K(0, 0x3E), K(0, 0x3F)}},
      {"arrows, normal and application mode",
       "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD",
       {K(0, 0x48), K(0, 0x50), K(0, 0x4D), K(0, 0x4B), K(0, 0x48), K(0, 0x4B)}},
      {"Home and End in their forms",
       "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {K(0, 0x47), K(0, 0x4F), K(0, 0x47), K(0, 0x4F), K(0, 0x47), K(0, 0x4F), K(0, 0x47),
        K(0, 0x4F)}},
      {"Ins Del PgUp PgDn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {K(0, 0x52), K(0, 0x53), K(0, 0x49), K(0, 0x51)}},
      {"xterm modifiers on arrows",
       "\x1b[1;2A\x1b[1;5D\x1b[1;5C\x1b[1;3B",
       {K(0, 0x48, kShift), K(0, 0x73, kCtrl), K(0, 0x74, kCtrl), K(0, 0xA0, kAlt)}},
      {"xterm modifiers on function keys",
       "\x1b[1;2P\x1b[1;5Q\x1b[15;3~\x1b[24;2~",
       {K(0, 0x54, kShift), K(0, 0x5F, kCtrl), K(0, 0x6C, kAlt), K(0, 0x88, kShift)}},
      {"Ctrl-Alt takes the Alt form", "\x1b[3;7~", {K(0, 0xA3, kCtrl | kAlt)}},
      {"modifier before the final", "\x1bO2P", {K(0, 0x54, kShift)}},
      {"Shift-Tab", "\x1b[Z", {K(0, 0x0F, kShift)}},
      {"rxvt modifier finals",
       "\x1b[11^\x1b[2$\x1b[a\x1bOd",
       {K(0, 0x5E, kCtrl), K(0, 0x52, kShift), K(0, 0x48, kShift), K(0, 0x73, kCtrl)}},
      {"Alt-letter as ESC letter",
       "\x1bx\x1b"
       "c\x1bX",
       {K(0, 0x2D, kAlt), K(0, 0x2E, kAlt), K(0, 0x2D, kAlt | kShift)}},
      {"Alt-digit and Alt-Backspace",
       "\x1b"
       "1\x1b\x7f",
       {K(0, 0x78, kAlt), K(0, 0x0E, kAlt)}},
      {"Esc then a sequence", "\x1b\x1b[A", {K(0x1B, 0x01), K(0, 0x48)}},
      {"ESC O alone is Alt-Shift-O", "\x1bO", {K(0, 0x18, kAlt | kShift)}},
      {"ESC [ alone is Alt-[", "\x1b[", {K(0, 0x1A, kAlt)}},
      {"UTF-8 to code page 437",
       "\xc3\xa9\xe2\x95\x94\xc3\x9f",
       {K(0x82, 0), K(0xC9, 0), K(0xE1, 0)}},
      {"CSI u and modifyOtherKeys forms",
       "\x1b[97;5u\x1b[27;3;120~",
       {K(0x01, 0x1E, kCtrl), K(0, 0x2D, kAlt)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Show(Decode(c.bytes).strokes), Show(c.strokes));
  }
}

TEST(KeyDecoder, WhatIsDropped) {
  const Case cases[] = {
      {"unknown VT key", "\x1b[99~x", {K('x', 0x2D)}},
      {"a reply to a query", "\x1b[?1;2cx", {K('x', 0x2D)}},
      {"an SGR mouse report", "\x1b[<0;10;5Mx", {K('x', 0x2D)}},
      {"a sequence with an intermediate", "\x1b[1 qx", {K('x', 0x2D)}},
      {"a character outside code page 437", "\xe2\x82\xacx", {K('x', 0x2D)}},
      {"a stray continuation byte", "\x80x", {K('x', 0x2D)}},
      {"an overlong form of '/'", "\xc0\xafx", {K('x', 0x2D)}},
      {"a surrogate", "\xed\xa0\x80x", {K('x', 0x2D)}},
      {"a cut-short character, then a letter", "\xe2\x95x", {K('x', 0x2D)}},
      {"CAN cancels a sequence", "\x1b[1;\x18x", {K('x', 0x2D)}},
      {"a half sequence after the pause", "\x1b[1;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Show(Decode(c.bytes).strokes), Show(c.strokes));
  }
}

TEST(KeyDecoder, EscWaitsForThePauseAndNoLonger) {
  EXPECT_TRUE(Decode("\x1b", false).pending);
  EXPECT_TRUE(Decode("\x1b[1;5", false).pending);
  EXPECT_TRUE(Decode("\xe2\x95", false).pending);
  Decoded complete = Decode("\x1b[A", false);
  EXPECT_FALSE(complete.pending);
  EXPECT_EQ(complete.strokes.size(), 1u);
  // A sequence whose pieces arrive apart still decodes as one key when the
  // gap is shorter than the pause (nothing expires between the bytes).
  EXPECT_TRUE(Decode("\x1b[1", false).strokes.empty());
}

TEST(KeyDecoder, LongParametersStayBounded) {
  std::string digits(100000, '9');
  EXPECT_EQ(Show(Decode("\x1b[" + digits + "~a").strokes), Show({K('a', 0x1E)}));
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "1;";
  EXPECT_EQ(Show(Decode("\x1b[" + many + "Ab").strokes), Show({K(0, 0x48), K('b', 0x30)}));
}

TEST(KeyDecoder, RecoversFromGarbage) {
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    KeyDecoder d;
    int count = 0;
    KeySink sink = [&](const KeyStroke&) { ++count; };
    for (int i = 0; i < 64; ++i) DecodeKeyByte(d, uint8_t(random()), sink);
    // The pause, then a key: it arrives as itself.
    ExpireKeyDecoder(d, sink);
    std::vector<KeyStroke> after;
    KeySink collect = [&](const KeyStroke& s) { after.push_back(s); };
    for (char c : std::string("\x1b[B")) DecodeKeyByte(d, uint8_t(c), collect);
    EXPECT_EQ(Show(after), Show({K(0, 0x50)}));
  }
}

}  // namespace
}  // namespace host
