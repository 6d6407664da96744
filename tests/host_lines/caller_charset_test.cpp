// The translation for a caller whose terminal speaks UTF-8: code page 437
// out as UTF-8, UTF-8 in as code page 437. Expected bytes are those of the
// Unicode mapping of code page 437 and of the UTF-8 encoding (RFC 3629).
#include "host/caller_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/utf8.h"

namespace host {
namespace {

std::string Out(const std::string& cp437) {
  std::string utf8;
  AppendCp437AsUtf8(reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size(), utf8);
  return utf8;
}

std::string In(const std::string& utf8) {
  Utf8Decoder d;
  std::string cp437;
  DecodeUtf8ToCp437(d, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), cp437);
  return cp437;
}

using testsupport::ValidUtf8;

TEST(CallerCharset, GlyphsGoOutAsUtf8AndControlsAndSequencesAsTheyAre) {
  struct Case {
    const char* what;
    std::string cp437;
    std::string utf8;
  };
  const Case cases[] = {
      {"e acute", "\x82", "\xC3\xA9"},
      {"horizontal box line", "\xC4", "\xE2\x94\x80"},
      {"vertical box line", "\xB3", "\xE2\x94\x82"},
      {"box corner", "\xDA", "\xE2\x94\x8C"},
      {"double corner", "\xC9", "\xE2\x95\x94"},
      {"full block", "\xDB", "\xE2\x96\x88"},
      {"light shade", "\xB0", "\xE2\x96\x91"},
      {"sharp s", "\xE1", "\xC3\x9F"},
      {"no-break space", "\xFF", "\xC2\xA0"},
      {"ASCII", "Hi there ~", "Hi there ~"},
      {"controls stay controls", std::string("\x00\x01\x07\x0D\x0A\x1A\x7F", 7),
       std::string("\x00\x01\x07\x0D\x0A\x1A\x7F", 7)},
      {"colour and cursor sequences", "\x1b[0;1;31m\x1b[2J\x1b[H\x1b[10;20H\x1b[s\x1b[u",
       "\x1b[0;1;31m\x1b[2J\x1b[H\x1b[10;20H\x1b[s\x1b[u"},
      {"a framed word", "\x1b[1;34m\xDA\xC4\xBF\x1b[0m\xB3\x82\xB3",
       "\x1b[1;34m\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\x1b[0m\xE2\x94\x82\xC3\xA9\xE2\x94\x82"},
  };
  for (const Case& c : cases) EXPECT_EQ(Out(c.cp437), c.utf8) << c.what;
}

// Every byte 80h-FFh is a glyph of its own: it goes out as well-formed
// UTF-8 and comes back as itself.
TEST(CallerCharset, EveryHighByteGoesOutValidAndComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  std::string utf8 = Out(all);
  EXPECT_TRUE(ValidUtf8(utf8));
  EXPECT_EQ(utf8.substr(0, 128), all.substr(0, 128));
  for (int b = 0x80; b < 256; ++b) {
    std::string one = Out(std::string(1, char(b)));
    EXPECT_GE(one.size(), 2u) << b;
    EXPECT_EQ(In(one), std::string(1, char(b))) << b;
  }
  EXPECT_EQ(In(utf8), all);
}

TEST(CallerCharset, TypedUtf8BecomesCodePage437) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
  };
  const Case cases[] = {
      {"ASCII", "caf\r\x1b[A", "caf\r\x1b[A"},
      {"e acute", "\xC3\xA9", "\x82"},
      {"box line and block", "\xE2\x94\x80\xE2\x96\x88", "\xC4\xDB"},
      {"Greek beta for the sharp s", "\xCE\xB2", "\xE1"},
      {"euro sign: not in the code page", "\xE2\x82\xAC", "?"},
      {"an emoji", "\xF0\x9F\x98\x80", "?"},
      {"a C1 control", "\xC2\x80", "?"},
      {"the smiley glyph is no control byte", "\xE2\x98\xBA", "?"},
      {"stray continuation",
       "a\x80\xBF"
       "b",
       "ab"},
      {"cut short by ASCII",
       "\xC3"
       "A\xE2\x94"
       "B",
       "AB"},
      {"cut short by a new character", "\xE2\xC3\xA9", "\x82"},
      {"overlong NUL", "\xC0\x80", ""},
      {"overlong slash", "\xE0\x80\xAF", ""},
      {"overlong four-byte", "\xF0\x82\x82\xAC", ""},
      {"surrogate", "\xED\xA0\x80", ""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", ""},
      {"bytes that lead nothing", "\xF5\xF8\xFE\xFF", ""},
      {"cut at the end", "x\xE2\x94", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(In(c.utf8), c.cp437) << c.what;
}

// A character split across reads at any byte comes out once, whole.
TEST(CallerCharset, DecoderResumesAtEveryByte) {
  const std::string text =
      "A\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80\x80\xE2\x82\xAC\xC3"
      "Bz";
  const std::string whole = In(text);
  EXPECT_EQ(whole, "A\x82\xC4??Bz");
  for (size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
    for (size_t cut2 = cut1; cut2 <= text.size(); ++cut2) {
      Utf8Decoder d;
      std::string got;
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
      DecodeUtf8ToCp437(d, bytes, cut1, got);
      DecodeUtf8ToCp437(d, bytes + cut1, cut2 - cut1, got);
      DecodeUtf8ToCp437(d, bytes + cut2, text.size() - cut2, got);
      EXPECT_EQ(got, whole) << cut1 << " " << cut2;
    }
  }
}

}  // namespace
}  // namespace host
