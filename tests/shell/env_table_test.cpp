// The private environment table over a DOS environment block in the
// machine's memory.
#include "shell/env_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/heap.h"
#include "pc/core/machine.h"

namespace {

constexpr uint16_t kPsp = 0x0900;
constexpr uint16_t kEnvSegment = 0x0800;

class EnvTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine();
    // DOS 62h hands out the program's PSP, whose word at 2Ch names the block.
    pc::SetVector(0x21, pc::AllocateNativeStub([](pc::Regs& r) {
                    if (r.ah() == 0x62) r.bx = kPsp;
                  }));
    pc::PokeWord(kPsp, 0x2C, kEnvSegment);
    SetBlock({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS", "PATHEXT=.COM", "PCEXPRESS=C:\\PCE",
              "A_VERY_LONG_VARIABLE_NAME_THAT_=cut at 31", "lower=kept"});
    InitEnvTable();
  }
  void TearDown() override {
    InitEnvTable();
    heapLimitBytes = UINT32_MAX;
  }
  static void SetBlock(const std::vector<std::string>& strings) {
    uint16_t at = 0;
    for (const std::string& s : strings) {
      pc::CopyToMemory(kEnvSegment, at, s.c_str(), uint32_t(s.size() + 1));
      at = uint16_t(at + s.size() + 1);
    }
    pc::PokeByte(kEnvSegment, at, 0);
  }
};

TEST_F(EnvTableTest, LookupsBeforeAnyChangeReadTheDosBlock) {
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"PATH", "C:\\DOS"},
      {"path", "C:\\DOS"},  // the name is upper-cased
      {"PATHEXT", ".COM"},  // PATH does not match PATHEXT
      {"PCEXPRESS", "C:\\PCE"},
      {"MISSING", ""},
      {"lower", ""},  // a lower-case name in the block is not found
      {"A_VERY_LONG_VARIABLE_NAME_THAT_IS_LONGER", "cut at 31"},  // first 31 characters only
  };
  for (const Case& c : cases) EXPECT_EQ(GetEnvVar(c.name).str(), c.value) << c.name;
  EXPECT_FALSE(envTable.exists);  // lookups never build the table
}

TEST_F(EnvTableTest, PutUpperCasesTheNameAndLookupsUseTheTable) {
  PutEnvVar("path=C:\\BIN");
  ASSERT_TRUE(envTable.exists);
  EXPECT_EQ(GetEnvVar("Path").str(), "C:\\BIN");
  EXPECT_EQ(GetEnvVar("PATHEXT").str(), ".COM");
  EXPECT_EQ(EnvEntry(uint16_t(FindEnvVar("PATH"))).str(), "PATH=C:\\BIN");
  PutEnvVar("prompt=$p$g");
  EXPECT_EQ(EnvEntry(uint16_t(envTable.count - 1)).str(), "PROMPT=$p$g");
  // The program's own block is never changed.
  std::string second;
  for (uint16_t at = sizeof("COMSPEC=C:\\COMMAND.COM"); pc::PeekByte(kEnvSegment, at); ++at) {
    second += char(pc::PeekByte(kEnvSegment, at));
  }
  EXPECT_EQ(second, "PATH=C:\\DOS");
}

TEST_F(EnvTableTest, EmptyValueDeletesAndNewEmptyChangesNothing) {
  PutEnvVar("PROMPT=$p$g");
  uint16_t count = envTable.count;
  PutEnvVar("PROMPT=");
  EXPECT_EQ(GetEnvVar("PROMPT").str(), "");
  EXPECT_EQ(FindEnvVar("PROMPT"), -1);
  EXPECT_EQ(envTable.count, count);  // the slot stays, empty
  PutEnvVar("FOO=");
  EXPECT_EQ(envTable.count, count);
  PutEnvVar("NOEQUALS");
  EXPECT_EQ(envTable.count, count);
}

TEST_F(EnvTableTest, NameMatchRules) {
  struct Case {
    const char* name;
    const char* entry;
    bool matches;
  } cases[] = {
      {"PATH", "PATH=x", true},     {"path", "PATH=x", true}, {"PATH", "PATHEXT=x", false},
      {"PATHEXT", "PATH=x", false}, {"PATH", "PATH", false},  {"PATH", "PATH=", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnvNameMatches(c.name, c.entry), c.matches) << c.name << " / " << c.entry;
  }
}

TEST_F(EnvTableTest, NoMemoryMeansNoTableAndNoEnd) {
  heapLimitBytes = heapBytesInUse;  // nothing more can be had
  PutEnvVar("PATH=C:\\BIN");
  EXPECT_FALSE(envTable.exists);
  EXPECT_EQ(GetEnvVar("PATH").str(), "C:\\DOS");
}

TEST_F(EnvTableTest, FailedGrowthLeavesTheTableAsItWas) {
  BuildEnvTable();
  uint16_t count = envTable.count;
  heapLimitBytes = heapBytesInUse;
  PutEnvVar("NEWVAR=1");
  EXPECT_EQ(envTable.count, count);
  EXPECT_EQ(GetEnvVar("NEWVAR").str(), "");
  EXPECT_EQ(GetEnvVar("PATH").str(), "C:\\DOS");
}

}  // namespace
