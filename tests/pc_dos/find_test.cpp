// Find first and find next through the DTA: 8.3 wildcards, attribute
// filtering, host names DOS cannot show, and two searches side by side.
#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

constexpr uint16_t kDtaOffset = 0x3000;
constexpr uint16_t kSecondDtaOffset = 0x3100;

// On a host folder and on a drive in memory alike.
class FindTest : public EitherDriveTest {
 protected:
  void SetUp() override {
    EitherDriveTest::SetUp();
    PutFile("glyphrac.dat", "0123456789");
    PutFile("README", "r");
    PutFile("NOTES.TXT", "n");
    PutFile("a.b", "");
    PutFile("this is a long name.text", "");
    PutFile(".hidden", "");
    PutFolder("DOORS");
    PutFile("DOORS/ONE.EXE", "");
    UseDta(kDtaOffset);
  }
  void UseDta(uint16_t offset) { Dos(0x1A00, 0, 0, offset); }

  // Every name a search finds, in order.
  std::vector<std::string> FindAll(const std::string& pattern, uint16_t attributes) {
    std::vector<std::string> names;
    pc::Regs r = DosWithName(0x4E00, pattern, attributes);
    while (!r.carry()) {
      names.push_back(GetString(kScratchSegment, kDtaOffset + 0x1E));
      r = Dos(0x4F00);
    }
    lastError = r.ax;
    return names;
  }
  uint16_t lastError = 0;
};

using Names = std::vector<std::string>;

TEST_P(FindTest, WildcardsMatchInEightDotThreeFields) {
  struct Case {
    const char* pattern;
    Names expected;
  };
  const Case cases[] = {
      {"*.*", {"A.B", "GLYPHRAC.DAT", "NOTES.TXT", "README"}},
      {"*", {"README"}},  // no extension
      {"????????", {"README"}},
      {"*.TXT", {"NOTES.TXT"}},
      {"g*.d?t", {"GLYPHRAC.DAT"}},
      {"?.*", {"A.B"}},
      {"GLYPHRAC.DAT", {"GLYPHRAC.DAT"}},
      {"glyphrac.dat", {"GLYPHRAC.DAT"}},
      {"GLYPHRACXX.DAT", {"GLYPHRAC.DAT"}},  // cut to 8.3 like any DOS name
      {"README.", {"README"}},
      {"DOORS\\*.EXE", {"ONE.EXE"}},
      {"D:\\doors\\*.*", {"ONE.EXE"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FindAll(c.pattern, 0), c.expected) << c.pattern;
}

TEST_P(FindTest, FoldersOnlyWhenAskedAndDotEntriesOutsideTheRoot) {
  EXPECT_EQ(FindAll("*.*", 0x10), (Names{"A.B", "DOORS", "GLYPHRAC.DAT", "NOTES.TXT", "README"}));
  EXPECT_EQ(FindAll("DOORS\\*.*", 0x10), (Names{".", "..", "ONE.EXE"}));
  EXPECT_EQ(FindAll("DOORS", 0x10), (Names{"DOORS"}));
  EXPECT_EQ(FindAll("DOORS", 0x00), Names{});
  EXPECT_EQ(FindAll("*.*", 0x08), Names{});  // no volume label
  EXPECT_EQ(FindAll("*.*", 0x06), (Names{"A.B", "GLYPHRAC.DAT", "NOTES.TXT", "README"}));
  EXPECT_EQ(FindAll("*.*", 0x16),
            (Names{"A.B", "DOORS", "GLYPHRAC.DAT", "NOTES.TXT", "README"}));  // as a shell asks
}

TEST_P(FindTest, TheDtaDescribesTheEntry) {
  pc::Regs r = DosWithName(0x4E00, "GLYPHRAC.DAT", 0);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(pc::PeekByte(kScratchSegment, kDtaOffset + 0x15), 0x20);  // archive
  EXPECT_EQ(pc::PeekDword(kScratchSegment, kDtaOffset + 0x1A), 10u);
  uint16_t date = pc::PeekWord(kScratchSegment, kDtaOffset + 0x18);
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  EXPECT_EQ((date >> 9) + 1980, local.tm_year + 1900);
  EXPECT_EQ(GetString(kScratchSegment, kDtaOffset + 0x1E), "GLYPHRAC.DAT");

  r = DosWithName(0x4E00, "DOORS", 0x10);
  EXPECT_EQ(pc::PeekByte(kScratchSegment, kDtaOffset + 0x15), 0x10);
}

TEST_P(FindTest, NoMatchAndBadFolder) {
  EXPECT_EQ(FindAll("*.XYZ", 0), Names{});
  EXPECT_EQ(lastError, 18);
  EXPECT_EQ(FindAll("NODIR\\*.*", 0), Names{});
  EXPECT_EQ(lastError, 3);
  EXPECT_EQ(Dos(0x4F00).ax, 18);  // next after the end
}

TEST_P(FindTest, TwoSearchesInTwoDtasRunSideBySide) {
  pc::Regs r = DosWithName(0x4E00, "*.*", 0);
  ASSERT_FALSE(r.carry());
  std::string first = GetString(kScratchSegment, kDtaOffset + 0x1E);
  UseDta(kSecondDtaOffset);
  r = DosWithName(0x4E00, "DOORS\\*.*", 0);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(GetString(kScratchSegment, kSecondDtaOffset + 0x1E), "ONE.EXE");
  UseDta(kDtaOffset);
  r = Dos(0x4F00);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(first, "A.B");
  EXPECT_EQ(GetString(kScratchSegment, kDtaOffset + 0x1E), "GLYPHRAC.DAT");
  UseDta(kSecondDtaOffset);
  EXPECT_EQ(Dos(0x4F00).ax, 18);
}

TEST_P(FindTest, GetDtaReturnsTheOneSetAndTheProgramStartsAtPsp80) {
  pc::Regs r = Dos(0x2F00);
  EXPECT_EQ(r.es, kScratchSegment);
  EXPECT_EQ(r.bx, kDtaOffset);
  pc::LoadProgram({"D:\\X.EXE"}, {});
  r = Dos(0x2F00);
  EXPECT_EQ(r.es, pc::CurrentPsp());
  EXPECT_EQ(r.bx, 0x80);
}

INSTANTIATE_ON_EITHER_DRIVE(FindTest);

}  // namespace
}  // namespace dostest
