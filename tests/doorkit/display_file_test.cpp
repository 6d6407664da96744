// Text files shown to both sides, with the More prompt.
#include "doorkit/display/display_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "doorkit/bbs/record_fields.h"
#include "doorkit/session.h"
#include "tests/support/door/door_fixture.h"

namespace {

class DisplayFileTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "display-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    BootDoorMachine(LocalSeconds(12, 0, 0),
                    {.video = pc::VideoAdapter::kVga, .workingDirectory = folder.string()});
    UseScriptedLine();
    DoorSession.ansiEnabled = true;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  static void SetScreenLength(uint16_t lines) {
    DoorSession.dropRecord[kScreenLengthOffset] = lines & 0xFF;
    DoorSession.dropRecord[kScreenLengthOffset + 1] = lines >> 8;
  }
};

const std::string kFiveLines = "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n";
const std::string kPrompt = "\x1b[sMore [Y/n] >";

TEST_F(DisplayFileTest, MorePromptAfterAScreenfulAndNStops) {
  Write("NEWS.TXT", kFiveLines);
  SetScreenLength(4);
  scriptedLine.incoming = {'n', 'x', 'y'};
  DisplayFile(PString("NEWS.TXT"), true);
  EXPECT_EQ(scriptedLine.sent, "L1\r\nL2\r\nL3\r\n" + kPrompt + "\r\n");
  // Pending output and input are dropped.
  EXPECT_EQ(scriptedLine.transmitFlushes, 1);
  EXPECT_TRUE(scriptedLine.incoming.empty());
}

TEST_F(DisplayFileTest, AnyOtherKeyGoesOnOverThePrompt) {
  Write("NEWS.TXT", kFiveLines);
  SetScreenLength(4);
  scriptedLine.incoming = {'\r'};
  DisplayFile(PString("NEWS.TXT"), true);
  EXPECT_EQ(scriptedLine.sent, "L1\r\nL2\r\nL3\r\n" + kPrompt + "\x1b[uL4\r\nL5\r\n");
}

TEST_F(DisplayFileTest, NoPromptWithoutMoreOrWithScreenLengthZero) {
  Write("NEWS.TXT", kFiveLines);
  SetScreenLength(2);
  DisplayFile(PString("NEWS.TXT"), false);
  EXPECT_EQ(scriptedLine.sent, kFiveLines);
  scriptedLine.sent.clear();
  SetScreenLength(0);
  DisplayFile(PString("NEWS.TXT"), true);
  EXPECT_EQ(scriptedLine.sent, kFiveLines);
}

TEST_F(DisplayFileTest, EmptyLinesAreShownButNotCounted) {
  Write("NEWS.TXT", "A\r\n\r\nB\r\nC\r\n");
  SetScreenLength(3);
  scriptedLine.incoming = {'n'};
  DisplayFile(PString("NEWS.TXT"), true);
  EXPECT_EQ(scriptedLine.sent, "A\r\n\r\nB\r\n" + kPrompt + "\r\n");
}

TEST_F(DisplayFileTest, LineEndsAndTheEndOfTheFile) {
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"ab", "ab\r\n"},  // no final line end
      {"ab\x1A"
       "cd\r\n",
       "ab\r\n"},                      // Ctrl-Z ends the file
      {"a\nb\r\n", "a\nb\r\n"},        // a lone LF is a character
      {"|07@X0C\r\n", "|07@X0C\r\n"},  // codes take no effect in a file
  };
  for (const Case& c : cases) {
    Write("F.TXT", c.bytes);
    scriptedLine.sent.clear();
    DisplayFile(PString("F.TXT"), false);
    EXPECT_EQ(scriptedLine.sent, c.shown) << c.bytes;
  }
}

TEST_F(DisplayFileTest, NameWithoutExtensionPicksByAnsi) {
  Write("TIMEOUT.ASC", "plain\r\n");
  DisplayFile(PString("TIMEOUT"), false);
  EXPECT_EQ(scriptedLine.sent, "plain\r\n");

  Write("TIMEOUT.ANS", "colour\r\n");
  scriptedLine.sent.clear();
  DisplayFile(PString("TIMEOUT"), false);
  EXPECT_EQ(scriptedLine.sent, "colour\r\n");

  std::filesystem::remove(folder / "TIMEOUT.ASC");
  DoorSession.ansiEnabled = false;
  scriptedLine.sent.clear();
  DisplayFile(PString("TIMEOUT"), false);
  EXPECT_EQ(scriptedLine.sent, "");

  // A name given with its extension is shown whatever the setting.
  DisplayFile(PString("TIMEOUT.ANS"), false);
  EXPECT_EQ(scriptedLine.sent, "colour\r\n");
}

TEST_F(DisplayFileTest, LostCarrierStopsTheDisplayQuietly) {
  Write("NEWS.TXT", kFiveLines);
  DoorSession.carrierCheck = true;
  scriptedLine.carrier = false;
  DisplayFile(PString("NEWS.TXT"), false);
  EXPECT_EQ(scriptedLine.sent, "");
}

}  // namespace
