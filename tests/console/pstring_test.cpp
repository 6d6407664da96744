#include "base/pstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PString, AssignmentCutsToTheFieldsCapacity) {
  std::string long_text(300, 'x');
  PString text(long_text);
  EXPECT_EQ(text.size(), 255u);
  FixedString<10> field = PString("abcdefghijklmnop");
  EXPECT_EQ(field, "abcdefghij");
  FixedString<79> name;
  name = PString(std::string(100, 'n'));
  EXPECT_EQ(name.size(), 79u);
}

TEST(PString, ConcatenationCutsAt255) {
  PString half(std::string(200, 'a'));
  PString joined = half + half;
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined[254], 'a');
  joined += "more";
  EXPECT_EQ(joined.size(), 255u);
  joined.push_back('z');
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined[254], 'a');
}

TEST(PString, MixesWithLiteralsAndCharacters) {
  PString a("ab");
  EXPECT_EQ("<" + a + '>', "<ab>");
  EXPECT_EQ('[' + a + std::string("]"), "[ab]");
  EXPECT_EQ(a + a, PString("abab"));
  PString copy = a;
  copy[0] = 'X';
  EXPECT_EQ(a, "ab");
  EXPECT_EQ(copy, "Xb");
}

TEST(PString, KeepsEmbeddedZeroBytes) {
  PString text(std::string_view("a\0b", 3));
  EXPECT_EQ(text.size(), 3u);
  EXPECT_EQ(text[1], '\0');
  text.Truncate(1);
  EXPECT_EQ(text, "a");
}

}  // namespace
