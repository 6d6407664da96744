// The first half of a shell run: redirections cut off, the program and its
// arguments as the child will get them, the child's environment block, and
// each refusal with nothing left allocated.
#include "shell/shell_run.h"

#include <string>

#include "base/heap.h"
#include "shell/redirections.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shelltest::ShellTest;

TEST(RedirectionsTest, CutOffTheArguments) {
  struct Case {
    const char* args;
    bool ok;
    const char* left;
    const char* in;
    const char* out;
    const char* err;
  } cases[] = {
      {"/C DIR >> LOG.TXT", true, "/C DIR ", "", ">LOG.TXT", ""},
      {"/C SORT < IN.TXT > OUT.TXT", true, "/C SORT ", "IN.TXT", "OUT.TXT", ""},
      {"/C SORT <IN.TXT>OUT.TXT", true, "/C SORT ", "IN.TXT", "OUT.TXT", ""},
      {"/C CC >& ERR.TXT > OUT.TXT", true, "/C CC ", "", "OUT.TXT", "ERR.TXT"},
      {"/C CC >&> ERR.TXT", true, "/C CC ", "", "", ">ERR.TXT"},
      {"/C X > A > B", false, "", "", "", ""},  // stdout twice
      {"/C X < A < B", false, "", "", "", ""},
      {"/C X >", false, "", "", "", ""},  // no name
      {"/C X > |", false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    PString args(c.args);
    RedirectionNames names;
    size_t start = args.view().find_first_of("<>");
    EXPECT_EQ(ParseRedirections(args, start, names), c.ok) << c.args;
    if (c.ok) {
      EXPECT_EQ(args.str(), c.left) << c.args;
      EXPECT_EQ(RedirectionName(names.stdinName).str(), c.in) << c.args;
      EXPECT_EQ(RedirectionName(names.stdoutName).str(), c.out) << c.args;
      EXPECT_EQ(RedirectionName(names.stderrName).str(), c.err) << c.args;
    }
    FreeRedirectionNames(names);
    EXPECT_EQ(names.stdinName, nullptr);
    EXPECT_EQ(names.stdoutName, nullptr);
    EXPECT_EQ(names.stderrName, nullptr);
  }
}

TEST(RedirectionsTest, NoMemoryForANameIsRefused) {
  PString args("/C DIR > LOG.TXT");
  RedirectionNames names;
  heapLimitBytes = heapBytesInUse;
  bool ok = ParseRedirections(args, 7, names);
  heapLimitBytes = UINT32_MAX;
  EXPECT_FALSE(ok);
  EXPECT_EQ(names.stdoutName, nullptr);
}

class ShellRunTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (const char* file : {"BIN/COMMAND.COM", "BIN/TOOL.EXE", "BIN/RUN.BAT"})
      drive->PutFile(file, "x");
    PutEnvVar("PATH=D:\\BIN");
    PutEnvVar("COMSPEC= D:\\BIN\\COMMAND.COM /E:1024");
    heapAtStart = heapBytesInUse;
  }
  void TearDown() override {
    FreeShellRun(run);
    ShellTest::TearDown();
  }
  uint32_t heapAtStart = 0;
  ShellRun run;
};

TEST_F(ShellRunTest, ProgramAndArguments) {
  struct Case {
    const char* program;
    const char* args;
    const char* runs;
    const char* with;
  } cases[] = {
      {"", "", "D:\\BIN\\COMMAND.COM", "/E:1024 "},
      {"", "/C DIR", "D:\\BIN\\COMMAND.COM", "/E:1024 /C DIR"},
      {"TOOL", "A B", "D:\\BIN\\TOOL.EXE", "A B"},
      {"RUN", "X Y", "D:\\BIN\\COMMAND.COM", "/E:1024 /c D:\\BIN\\RUN.BAT X Y"},
      {"TOOL", "A > OUT.TXT", "D:\\BIN\\TOOL.EXE", "A "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrepareShellRun(c.program, c.args, false, run), 0) << c.program << c.args;
    EXPECT_EQ(run.program.str(), c.runs) << c.program << c.args;
    EXPECT_EQ(run.args, c.with) << c.program << c.args;
    EXPECT_EQ(run.environment, nullptr);
    FreeShellRun(run);
  }
}

TEST_F(ShellRunTest, RefusalsLeaveNothingAllocated) {
  struct Case {
    const char* program;
    std::string args;
    uint16_t result;
  } cases[] = {
      {"NONE", "", 0x200},
      {"Q:TOOL", "", 0x201},  // no such drive
      {"\\NOWHERE\\TOOL", "", 0x202},
      {"T*", "", 0x203},  // a wildcard
      {"1:TOOL", "", 0x204},
      {"TOOL", "A > X > Y", 0x600},
      {"TOOL", "A > ", 0x600},
      {"TOOL", std::string(127, 'a'), 0x700},  // longer than a command tail holds
      {"", std::string(120, 'a'), 0x700},      // with the interpreter's /E:1024 in front
      {"TOOL", std::string(127, 'a') + " > OUT.TXT", 0x700},
      {"TOOL", std::string(300, 'a'), 0x700},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrepareShellRun(c.program, c.args, true, run), c.result) << c.program;
    EXPECT_EQ(heapBytesInUse, heapAtStart) << c.program;
  }
}

TEST_F(ShellRunTest, ATailOfExactly126Runs) {
  EXPECT_EQ(PrepareShellRun("TOOL", std::string(126, 'a'), false, run), 0);
}

TEST_F(ShellRunTest, NoInterpreter) {
  InitComspec();
  PutEnvVar("COMSPEC=");
  PutEnvVar("PATH=");
  heapAtStart = heapBytesInUse;
  EXPECT_EQ(PrepareShellRun("", "", false, run), 0x207);
  EXPECT_EQ(PrepareShellRun("D:\\BIN\\RUN.BAT", "", false, run), 0x207);
  EXPECT_EQ(heapBytesInUse, heapAtStart);
}

TEST_F(ShellRunTest, EnvironmentBlockIsTheTablesEntries) {
  PutEnvVar("PROMPT=$P$G");
  PutEnvVar("GONE=soon");
  PutEnvVar("GONE=");
  ASSERT_EQ(PrepareShellRun("TOOL", "", true, run), 0);
  std::string expected;
  for (uint16_t i = 0; i < envTable.count; ++i) {
    std::string entry = EnvEntry(i).str();
    if (!entry.empty()) expected += entry + '\0';
  }
  expected += '\0';
  ASSERT_NE(run.environment, nullptr);
  std::string block(reinterpret_cast<const char*>(run.environment), run.environmentBytes);
  EXPECT_EQ(block, expected);
  EXPECT_NE(block.find(std::string("PROMPT=$P$G\0", 12)), std::string::npos);
  EXPECT_EQ(block.find("GONE"), std::string::npos);
}

TEST_F(ShellRunTest, NoMemoryForTheEnvironment) {
  heapLimitBytes = heapBytesInUse;
  uint16_t result = PrepareShellRun("TOOL", "A > OUT.TXT", true, run);
  heapLimitBytes = UINT32_MAX;
  EXPECT_EQ(result, 0x600);  // the redirection's name takes memory first
  EXPECT_EQ(heapBytesInUse, heapAtStart);
  heapLimitBytes = heapBytesInUse + 9;  // the name, not the block
  result = PrepareShellRun("TOOL", "A > OUT.TXT", true, run);
  heapLimitBytes = UINT32_MAX;
  EXPECT_EQ(result, 0x400);
  EXPECT_EQ(heapBytesInUse, heapAtStart);
}

}  // namespace
