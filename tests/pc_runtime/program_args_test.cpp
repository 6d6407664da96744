// The command line and the environment as DOS gave them to the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/runtime/program.h"
#include "runtime_fixture.h"

namespace rttest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Covers both ends of the path from DOS's command line and environment to the program. The fixture
// fills args and environment in its constructor, so they are in place before any SetUp runs, and
// its tests read them back through ParamStr and GetEnv. The plain tests hand raw tails and
// environment blocks straight to the parsing functions.
class ProgramArgsTest : public RuntimeTest {
 protected:
  ProgramArgsTest() {
    args = {"C:\\DOORS\\GLYPH.EXE", "-N3", "/L"};
    environment = {"PCEXPRESS=C:\\PCE", "PROMPT=$p$g", "EMPTY="};
  }
};

TEST_F(ProgramArgsTest, ParametersComeFromTheCommandTail) {
  std::filesystem::create_directories(root / "DOORS");
  pc::LoadProgram(args, environment);
  EXPECT_EQ(pc::ParamCount(), 2);
  EXPECT_EQ(pc::ParamStr(1), "-N3");
  EXPECT_EQ(pc::ParamStr(2), "/L");
  // Indexes outside 0 to ParamCount give an empty string on either side, with no error.
  EXPECT_EQ(pc::ParamStr(3), "");
  EXPECT_EQ(pc::ParamStr(-1), "");
  EXPECT_EQ(pc::ParamStr(0), "C:\\DOORS\\GLYPH.EXE");
}

TEST_F(ProgramArgsTest, VariablesComeFromTheEnvironmentBlock) {
  EXPECT_EQ(pc::GetEnv("PCEXPRESS"), "C:\\PCE");
  EXPECT_EQ(pc::GetEnv("pcExpress"), "C:\\PCE");
  // One letter short of PCEXPRESS: case is ignored, but a prefix is no match.
  EXPECT_EQ(pc::GetEnv("PCEXPRES"), "");
  EXPECT_EQ(pc::GetEnv("PROMPT"), "$p$g");
  EXPECT_EQ(pc::GetEnv("EMPTY"), "");
  EXPECT_EQ(pc::GetEnv("MISSING"), "");
}

struct TailCase {
  const char* tail;
  std::vector<std::string> words;
};

// Leading and trailing blanks make no empty words, and quotes do not group: "two words" comes out
// as two words, each keeping its quote.
TEST(CommandTailTest, SplitsAtRunsOfBlanks) {
  const TailCase cases[] = {
      {"", {}},
      {"   ", {}},
      {" -N3 /L", {"-N3", "/L"}},
      {"\t-a\t\t-b  c ", {"-a", "-b", "c"}},
      {"\"two words\"", {"\"two", "words\""}},
  };
  for (const TailCase& c : cases) {
    EXPECT_THAT(pc::SplitCommandTail(c.tail), ElementsAreArray(c.words)) << c.tail;
  }
}

TEST(EnvironmentBlockTest, FindsWholeNamesAndThePathAfterTheBlock) {
  using namespace std::string_literals;
  // Strings ending in NUL, one more NUL to close the list, a count word of 1, then the program's
  // path. The s suffix keeps the embedded NULs. AB stands before A so that a prefix match would
  // wrongly find 1.
  std::string block = "AB=1\0A=2\0C=x=y\0\0\x01\0C:\\PROG.EXE\0"s;
  EXPECT_EQ(pc::EnvironmentValue(block, "A"), "2");
  EXPECT_EQ(pc::EnvironmentValue(block, "AB"), "1");
  EXPECT_EQ(pc::EnvironmentValue(block, "C"), "x=y");
  EXPECT_EQ(pc::EnvironmentValue(block, "PROG.EXE"), "");
  EXPECT_EQ(pc::ProgramPathIn(block), "C:\\PROG.EXE");

  std::string empty = "\0\x01\0C:\\P.EXE\0"s;
  EXPECT_EQ(pc::EnvironmentValue(empty, "C"), "");
  EXPECT_EQ(pc::ProgramPathIn(empty), "C:\\P.EXE");
  EXPECT_EQ(pc::ProgramPathIn("A=1\0\0"s), "");
}

}  // namespace
}  // namespace rttest
