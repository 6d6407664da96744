// The pcefile tool puts each field at its offset in the record, leaves every
// other byte alone, and refuses what does not fit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process_runner.h"

namespace {

struct ToolRun {
  int status;
  std::string out;
};

// pcefile with the arguments as a shell line; its exit status and all it
// printed on standard output and standard error.
ToolRun Pcefile(const std::string& args) {
  testsupport::Output r = testsupport::RunCapturing(
      testsupport::ShellCommand(std::string(PCEFILE_PATH) + " " + args), /*withErrors=*/true);
  return {r.status, r.text};
}

std::vector<uint8_t> Bytes(const std::filesystem::path& p) {
  std::string bytes = testsupport::ReadFile(p);
  return {bytes.begin(), bytes.end()};
}

class PcefileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("pcefile-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string File(const char* name) { return (dir / name).string(); }
  std::filesystem::path dir;
};

TEST_F(PcefileTest, DropFieldsLandAtTheirOffsetsAndTheRestIsZero) {
  std::string f = File("PCEDOOR.DA0");
  ASSERT_EQ(Pcefile("drop " + f +
                    " set 'user=J Random' timeleft=-30 ansi=1 local=0 port=2 baud=38400 "
                    "security=110 driver=3")
                .status,
            0);
  std::vector<uint8_t> b = Bytes(f);
  ASSERT_EQ(b.size(), 1704u);
  std::vector<uint8_t> expected(1704, 0);
  const char name[] = "J Random";
  expected[0] = 8;
  for (int i = 0; i < 8; ++i) expected[1 + i] = uint8_t(name[i]);
  expected[1317] = 0xE2;  // -30 as a signed little-endian word
  expected[1318] = 0xFF;
  expected[1319] = 1;
  expected[1306] = 2;
  expected[1307] = 0x00;  // 38400 = 9600h
  expected[1308] = 0x96;
  expected[1143] = 110;
  expected[1384] = 3;
  EXPECT_EQ(b, expected);
  EXPECT_EQ(Pcefile("drop " + f + " show user timeleft baud").out,
            "user=J Random\ntimeleft=-30\nbaud=38400\n");
}

TEST_F(PcefileTest, SetKeepsBytesItDoesNotName) {
  std::string f = File("EXPRESS.CF1");
  std::vector<uint8_t> original(15211);
  for (size_t i = 0; i < original.size(); ++i) original[i] = uint8_t(i * 7 + 3);
  {
    std::ofstream out(f, std::ios::binary);
    out.write(reinterpret_cast<const char*>(original.data()), std::streamsize(original.size()));
  }
  ASSERT_EQ(Pcefile("config " + f + " set 'colour1=\\e[0;1;33m' irq=10 comptype.2=Amiga").status,
            0);
  std::vector<uint8_t> b = Bytes(f);
  ASSERT_EQ(b.size(), original.size());
  std::vector<uint8_t> expected = original;
  const char colour[] = "\x1b[0;1;33m";
  expected[1920] = 9;
  for (int i = 0; i < 9; ++i) expected[1921 + i] = uint8_t(colour[i]);
  expected[5053] = 10;
  expected[1232 + 32] = 5;
  for (int i = 0; i < 5; ++i) expected[1233 + 32 + i] = uint8_t("Amiga"[i]);
  EXPECT_EQ(b, expected);
  EXPECT_EQ(Pcefile("config " + f + " show colour1 comptype.2").out,
            "colour1=\\e[0;1;33m\ncomptype.2=Amiga\n");
}

TEST_F(PcefileTest, ConferenceRecordsByIndex) {
  std::string f = File("CONFER.CFG");
  ASSERT_EQ(Pcefile("confer " + f + " --record 2 set name=Games").status, 0);
  std::vector<uint8_t> b = Bytes(f);
  ASSERT_EQ(b.size(), 3u * 718);
  EXPECT_EQ(b[2 * 718], 5);
  EXPECT_EQ(b[2 * 718 + 1], 'G');
  EXPECT_EQ(Pcefile("confer " + f + " --record 0 show name").out, "name=\n");
}

TEST_F(PcefileTest, RefusesWhatDoesNotFit) {
  std::string f = File("BBS.DAT");
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"set todaycalls=65536", "todaycalls must lie between 0 and 65535"},
      {"set nosuchfield=1", "no field nosuchfield"},
      {"set totalcalls=abc", "totalcalls needs a number"},
  };
  for (const Case& c : cases) {
    ToolRun r = Pcefile("bbsdat " + f + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(f));
  ToolRun tooLong = Pcefile("drop " + File("D") + " set user=0123456789012345678901234567890");
  EXPECT_EQ(tooLong.status, 2);
  EXPECT_NE(tooLong.out.find("at most 30"), std::string::npos);
}

TEST_F(PcefileTest, OversizedLengthByteShowsOnlyTheSlot) {
  std::string f = File("PCEDOOR.DA0");
  std::vector<uint8_t> b(1704, 'x');
  b[78] = 200;  // phone: the slot holds 15 characters before the next field
  {
    std::ofstream out(f, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  EXPECT_EQ(Pcefile("drop " + f + " show phone").out, "phone=xxxxxxxxxxxxxxx\n");
}

}  // namespace
