// Pipe codes and "@X" codes as text transforms.
#include "doorkit/output/colour_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/session.h"

namespace {

const std::string kBbs1 = "\x1b[0;37m", kBbs2 = "\x1b[0;1;34m", kBbs3 = "\x1b[0;1;37m",
                  kBbs4 = "\x1b[0;34m";

class ColourCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorSession();
    DoorSession.ansiEnabled = true;
    SetBbsColour(1, PString(kBbs1));
    SetBbsColour(2, PString(kBbs2));
    SetBbsColour(3, PString(kBbs3));
    SetBbsColour(4, PString(kBbs4));
  }
  static std::string Pipe(std::string in) {
    PString text(in);
    ExpandPipeCodes(text);
    return std::string(text.view());
  }
  static std::string AtX(std::string in) {
    PString text(in);
    ExpandColourCodes(text);
    return std::string(text.view());
  }
};

struct Case {
  const char* in;
  std::string out;
};

TEST_F(ColourCodes, PipeCodesByRange) {
  const Case cases[] = {
      {"|00", "\x1b[0;30m"},
      {"|07", "\x1b[0;37m"},
      {"|08", "\x1b[0;1;30m"},
      {"|12", "\x1b[0;1;31m"},
      {"|15", "\x1b[0;1;37m"},
      {"|20", "\x1b[5;30m"},
      {"|34", "\x1b[5;1;33m"},
      {"|35", "\x1b[5;1;37m"},
      {"|40", "\x1b[40m"},
      {"|41", "\x1b[44m"},
      {"|47", "\x1b[47m"},
      {"|51", kBbs1},
      {"|52", kBbs2},
      {"|53", kBbs3},
      {"|54", kBbs4},
      {"a|16b", "ab"},
      {"|19", ""},
      {"|36", ""},
      {"|39", ""},
      {"|48", ""},
      {"|50", ""},
      {"|55", ""},
      {"|59", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Pipe(c.in), c.out) << c.in;
}

TEST_F(ColourCodes, PipeTextThatIsNoCode) {
  const Case cases[] = {
      {"|6", "|6"},
      {"|7x", "|7x"},
      {"|a1", "|a1"},
      {"100|", "100|"},
      {"|60", "|60"},
      {"||07x", "|\x1b[0;37mx"},
      {"|07|44", "\x1b[0;37m\x1b[41m"},
      {"|44|07", "\x1b[41m\x1b[0;37m"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pipe(c.in), c.out) << c.in;
}

TEST_F(ColourCodes, AtXCodesByRow) {
  const Case cases[] = {
      {"@X00", "\x1b[0m\x1b[0;30m"},
      {"@X07", "\x1b[0m\x1b[0;37m"},
      {"@X08", "\x1b[0m\x1b[1;30m"},
      {"@X0C", "\x1b[0m\x1b[1;31m"},
      {"@X0F", "\x1b[0m\x1b[1;37m"},
      {"@X17", "\x1b[0;37;44m"},
      {"@X70", "\x1b[0;30;47m"},
      {"@X18", "\x1b[1;30;44m"},
      {"@X4E", "\x1b[1;33;41m"},
      {"@X1F", "\x1b[0;1;44m"},
      {"@X7F", "\x1b[0;1;47m"},
      {"@X80", "\x1b[0;30m\x1b[5m"},
      {"@X84", "\x1b[0;31m\x1b[5m"},
      {"@X88", "\x1b[1;30m\x1b[5m"},
      {"@X8C", "\x1b[0;31m\x1b[5m"},
      {"@X8F", "\x1b[0;37m\x1b[5m"},
      {"@X90", "\x1b[00m"},
      {"@X91", kBbs1},
      {"@X92", kBbs2},
      {"@X93", kBbs3},
      {"@X94", kBbs4},
      {"a@X95b", "ab"},
      {"@X9F", ""},
      {"@x0A", "\x1b[0m\x1b[1;32m"},
      {"a@X0ab", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(AtX(c.in), c.out) << c.in;
}

TEST_F(ColourCodes, AtTextThatIsNoCode) {
  const Case cases[] = {
      {"@Y07", "@Y07"},   {"@XA0", "@XA0"},   {"@X0G", "@X0G"},
      {"ab@X0", "ab@X0"}, {"a@b.c", "a@b.c"}, {"@@X07", "@\x1b[0m\x1b[0;37m"},
  };
  for (const Case& c : cases) EXPECT_EQ(AtX(c.in), c.out) << c.in;
}

TEST_F(ColourCodes, AnsiOffRemovesEveryCode) {
  DoorSession.ansiEnabled = false;
  EXPECT_EQ(AtX(Pipe("A|07B@X1FC")), "ABC");
  EXPECT_EQ(Pipe("|51|16|7x"), "|7x");
  EXPECT_EQ(AtX("@X91@X0a@Y"), "@Y");
}

TEST_F(ColourCodes, ExpansionIsCutAt255Bytes) {
  // 50 codes of 3 bytes, each growing to 7: 350 bytes before the cut.
  std::string in;
  for (int i = 0; i < 50; ++i) in += "|07";
  in += "tail";
  std::string out = Pipe(in);
  ASSERT_EQ(out.size(), 255u);
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += "\x1b[0;37m";
  EXPECT_EQ(out, expected.substr(0, 255));

  std::string at;
  for (int i = 0; i < 60; ++i) at += "@X07";
  EXPECT_EQ(AtX(at).size(), 255u);
}

}  // namespace
