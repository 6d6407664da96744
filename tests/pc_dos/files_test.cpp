// Files by handle: data round trips through the host file, the shared
// pointer of duplicated handles, and the error codes of common failures.
#include <sys/stat.h>

#include "pc/core/interrupts.h"
#include "pc/core/program_exit.h"
#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

using FileTest = DosTest;

TEST_F(FileTest, CreateWriteSeekReadRoundTripsThroughTheHostFile) {
  int h = Create("WALL.DAT");
  ASSERT_EQ(h, 3);  // 0-2 are the console
  EXPECT_EQ(Write(h, "Hello, wall"), 11);
  EXPECT_EQ(Seek(h, 0, 7), 7);
  EXPECT_EQ(Read(h, 100), "wall");
  EXPECT_EQ(Read(h, 100), "");  // at the end a read gives nothing
  EXPECT_EQ(Seek(h, 2, -4), 7);
  EXPECT_EQ(Write(h, "WALL!"), 5);
  EXPECT_EQ(Seek(h, 1, 0), 12);
  EXPECT_EQ(Close(h), 0);
  EXPECT_EQ(ReadHostFile(folder / "WALL.DAT"), "Hello, WALL!");

  h = Open("wall.dat", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Read(h, 5), "Hello");
  EXPECT_EQ(Close(h), 0);
}

TEST_F(FileTest, HandleNumbersStartAfterTheStandardHandles) {
  EXPECT_EQ(Create("A"), 3);
  EXPECT_EQ(Create("B"), 4);
  EXPECT_EQ(Close(3), 0);
  EXPECT_EQ(Create("C"), 3);  // the lowest free handle is reused
}

TEST_F(FileTest, WriteOfNothingTruncatesOrExtendsAtThePointer) {
  WriteHostFile(folder / "LOG.TXT", "0123456789");
  int h = Open("LOG.TXT", 2);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Seek(h, 0, 4), 4);
  EXPECT_EQ(Write(h, ""), 0);
  EXPECT_EQ(ReadHostFile(folder / "LOG.TXT"), "0123");
  EXPECT_EQ(Seek(h, 0, 6), 6);
  EXPECT_EQ(Write(h, ""), 0);
  EXPECT_EQ(ReadHostFile(folder / "LOG.TXT"), std::string("0123\0\0", 6));
  EXPECT_EQ(Seek(h, 2, 0), 6);
  Close(h);
}

TEST_F(FileTest, CreateTruncatesAnExistingFile) {
  WriteHostFile(folder / "OLD.TXT", "old contents");
  int h = Create("OLD.TXT");
  ASSERT_GE(h, 0);
  EXPECT_EQ(Read(h, 10), "");
  Close(h);
  EXPECT_EQ(ReadHostFile(folder / "OLD.TXT"), "");
}

TEST_F(FileTest, DuplicatesShareOneFilePointerAndOutliveTheOriginal) {
  WriteHostFile(folder / "DATA", "abcdefgh");
  int h = Open("DATA", 0);
  pc::Regs r = Dos(0x4500, uint16_t(h));
  ASSERT_FALSE(r.carry());
  int dup = r.ax;
  EXPECT_NE(dup, h);
  EXPECT_EQ(Read(h, 3), "abc");
  EXPECT_EQ(Read(dup, 2), "de");
  EXPECT_EQ(Close(h), 0);
  EXPECT_EQ(Read(dup, 10), "fgh");

  // Force-duplicate onto an open handle closes what it held.
  int other = Open("DATA", 0);
  r = Dos(0x4600, uint16_t(dup), uint16_t(other));
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(Seek(dup, 0, 1), 1);
  EXPECT_EQ(Read(other, 2), "bc");
  EXPECT_EQ(Close(dup), 0);
  EXPECT_EQ(Close(other), 0);
  EXPECT_EQ(Close(other), 6);
}

TEST_F(FileTest, ForceDuplicateRedirectsStandardOutput) {
  int h = Create("OUT.TXT");
  pc::Regs r = Dos(0x4600, uint16_t(h), 1);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(Write(1, "to the file"), 11);
  Close(1);
  Close(h);
  EXPECT_EQ(ReadHostFile(folder / "OUT.TXT"), "to the file");
}

TEST_F(FileTest, AccessModeIsEnforcedOnReadAndWrite) {
  WriteHostFile(folder / "RO", "x");
  int reader = Open("RO", 0);
  EXPECT_EQ(Write(reader, "y"), -5);
  int writer = Open("RO", 1);
  EXPECT_EQ(Read(writer, 1), "!5");
  EXPECT_EQ(Write(writer, "z"), 1);
  EXPECT_EQ(Read(reader, 1), "z");
}

TEST_F(FileTest, CommonFailuresGiveDosErrorCodes) {
  WriteHostFile(folder / "THERE.TXT", "");
  std::filesystem::create_directory(folder / "SUB");
  struct Case {
    const char* what;
    uint16_t ax;
    std::string name;
    uint16_t expected;
  };
  const Case cases[] = {
      {"open of a missing file", 0x3D00, "NOFILE.TXT", 2},
      {"open in a missing folder", 0x3D00, "NODIR\\THERE.TXT", 3},
      {"open on a drive with no folder", 0x3D00, "Q:\\THERE.TXT", 3},
      {"open with access code 3", 0x3D03, "THERE.TXT", 12},
      {"open with sharing code 5", 0x3D50, "THERE.TXT", 12},
      {"open of a folder", 0x3D00, "SUB", 5},
      {"open with a wildcard", 0x3D00, "*.TXT", 2},
      {"create through a file as a folder", 0x3C00, "THERE.TXT\\NEW", 3},
      {"create of a folder's name", 0x3C00, "SUB", 5},
      {"create new of an existing file", 0x5B00, "THERE.TXT", 80},
      {"delete of a missing file", 0x4100, "NOFILE.TXT", 2},
      {"delete of a folder", 0x4100, "SUB", 5},
      {"attributes of a missing file", 0x4300, "NOFILE.TXT", 2},
      {"remove of a missing folder", 0x3A00, "NODIR", 3},
      {"change to a file", 0x3B00, "THERE.TXT", 3},
      {"make an existing folder", 0x3900, "SUB", 5},
  };
  for (const Case& c : cases) {
    pc::Regs r = DosWithName(c.ax, c.name);
    EXPECT_TRUE(r.carry()) << c.what;
    EXPECT_EQ(r.ax, c.expected) << c.what;
  }
  ASSERT_EQ(mkfifo((folder / "PIPE").c_str(), 0600), 0);
  EXPECT_EQ(Open("PIPE", 0), -5);  // a host pipe is no DOS file
  EXPECT_EQ(Create("PIPE"), -5);
  EXPECT_EQ(Read(99, 1), "!6");
  EXPECT_EQ(Read(7, 1), "!6");  // a free handle
  EXPECT_EQ(Close(19), 6);
  EXPECT_EQ(Dos(0x4200, 9).ax, 6);
  int h = Open("THERE.TXT", 0);
  pc::Regs r = Dos(0x4203, uint16_t(h));
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
}

TEST_F(FileTest, TooManyOpenFilesWhenTheHandleTableIsFull) {
  WriteHostFile(folder / "F", "");
  int opened = 0;
  int last = 0;
  while ((last = Open("F", 0x40)) >= 0) ++opened;
  EXPECT_EQ(opened, 17);  // 20 handles, 3 of them the console
  EXPECT_EQ(last, -4);
}

TEST_F(FileTest, MoreHandlesInABlockOfTheProgramsOwn) {
  uint16_t psp = pc::CurrentPsp();
  pc::Regs r;
  r.ax = 0x4A00;
  r.es = psp;
  r.bx = 0x1000;
  pc::MsDos(r);  // room for the bigger table
  WriteHostFile(folder / "F", "f");
  int first = Open("F", 0x40);
  r = Dos(0x6700, 40);
  ASSERT_FALSE(r.carry()) << r.ax;
  EXPECT_EQ(pc::PeekWord(psp, 0x32), 40);
  pc::FarPtr table = pc::PeekFarPtr(psp, 0x34);
  EXPECT_NE(table.segment, psp);
  EXPECT_EQ(pc::PeekWord(uint16_t(table.segment - 1), 1), psp);  // a block the program owns
  EXPECT_EQ(Read(first, 1), "f");                                // handles carried over
  int opened = 0;
  while (Open("F", 0x40) >= 0) ++opened;
  EXPECT_EQ(opened, 40 - 4);

  // Back to 20 cannot drop the open handles above it.
  EXPECT_EQ(Dos(0x6700, 20).ax, 4);
  for (int h = 4; h < 40; ++h) Close(h);
  r = Dos(0x6700, 20);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(pc::PeekFarPtr(psp, 0x34), (pc::FarPtr{psp, 0x18}));
  EXPECT_EQ(pc::PeekWord(uint16_t(table.segment - 1), 1), 0);  // its block given back
  EXPECT_EQ(Read(first, 1), "");
}

TEST_F(FileTest, SeekBeforeTheStartIsAllowedAndReadsThereFail) {
  WriteHostFile(folder / "F", "abc");
  int h = Open("F", 0);
  EXPECT_EQ(Seek(h, 1, -1), 0xFFFFFFFF);
  EXPECT_EQ(Read(h, 1), "");
  EXPECT_EQ(Seek(h, 2, -1), 2);
  EXPECT_EQ(Read(h, 1), "c");
}

TEST_F(FileTest, CreateNewAndCreateUnique) {
  pc::Regs r = DosWithName(0x5B00, "FRESH.TXT");
  ASSERT_FALSE(r.carry());
  Close(r.ax);
  EXPECT_TRUE(std::filesystem::exists(folder / "FRESH.TXT"));

  std::filesystem::create_directory(folder / "TMP");
  PutString(kNameOffset, std::string("D:\\TMP\\") + std::string(13, '\0'));
  r = Dos(0x5A00, 0, 0, kNameOffset);
  ASSERT_FALSE(r.carry());
  std::string made = GetString(kScratchSegment, kNameOffset);
  ASSERT_EQ(made.size(), 7u + 8u) << made;
  EXPECT_EQ(made.substr(0, 7), "D:\\TMP\\");
  EXPECT_TRUE(std::filesystem::exists(folder / ("TMP/" + made.substr(7))));
  EXPECT_EQ(Write(r.ax, "swap"), 4);
  Close(r.ax);

  r = Dos(0x5A00, 0, 0, kNameOffset - 0);  // the same folder again, without the backslash
  PutString(kNameOffset, std::string("D:\\TMP") + std::string(14, '\0'));
  r = Dos(0x5A00, 0, 0, kNameOffset);
  ASSERT_FALSE(r.carry());
  std::string second = GetString(kScratchSegment, kNameOffset);
  EXPECT_NE(second.substr(7), made.substr(7));
  EXPECT_EQ(second.substr(0, 7), "D:\\TMP\\");
}

TEST_F(FileTest, DeleteRenameAndReadOnlyAttribute) {
  WriteHostFile(folder / "a.txt", "A");
  pc::Regs r = Rename("A.TXT", "B.TXT");
  ASSERT_FALSE(r.carry()) << r.ax;
  EXPECT_EQ(ReadHostFile(folder / "B.TXT"), "A");
  EXPECT_FALSE(std::filesystem::exists(folder / "a.txt"));

  r = DosWithName(0x4301, "B.TXT", 0x01);
  ASSERT_FALSE(r.carry());
  r = DosWithName(0x4300, "b.txt");
  EXPECT_EQ(r.cx & 0x11, 0x01);
  EXPECT_EQ(Open("B.TXT", 2), -5);
  EXPECT_EQ(Create("B.TXT"), -5);
  EXPECT_EQ(DosWithName(0x4100, "B.TXT").ax, 5);
  DosWithName(0x4301, "B.TXT", 0x20);
  EXPECT_EQ(DosWithName(0x4300, "B.TXT").cx, 0x20);
  r = DosWithName(0x4100, "B.TXT");
  EXPECT_FALSE(r.carry());
  EXPECT_FALSE(std::filesystem::exists(folder / "B.TXT"));

  std::filesystem::create_directory(folder / "DIR");
  EXPECT_EQ(DosWithName(0x4300, "DIR").cx, 0x10);
}

TEST_F(FileTest, FileDateAndTimeRoundTrip) {
  int h = Create("STAMP");
  // 2024-03-15 13:45:30 in DOS's packing.
  uint16_t time = uint16_t((13 << 11) | (45 << 5) | 15);
  uint16_t date = uint16_t(((2024 - 1980) << 9) | (3 << 5) | 15);
  pc::Regs r = Dos(0x5701, uint16_t(h), time, date);
  ASSERT_FALSE(r.carry());
  r = Dos(0x5700, uint16_t(h));
  EXPECT_EQ(r.cx, time);
  EXPECT_EQ(r.dx, date);
  Close(h);
  struct stat st;
  ASSERT_EQ(stat((folder / "STAMP").c_str(), &st), 0);
  struct tm local;
  localtime_r(&st.st_mtime, &local);
  EXPECT_EQ(local.tm_year + 1900, 2024);
  EXPECT_EQ(local.tm_hour, 13);
  EXPECT_EQ(local.tm_sec, 30);
}

TEST_F(FileTest, IoctlTellsTheConsoleFromALocalFile) {
  pc::Regs r = Dos(0x4400, 0);
  ASSERT_FALSE(r.carry());
  for (uint16_t standard = 0; standard < 3; ++standard) {
    // A device, console input and output, fast output through int 29h.
    EXPECT_EQ(Dos(0x4400, standard).dx & 0x0093, 0x0093) << standard;
  }

  int h = Create("PLAIN");
  r = Dos(0x4400, uint16_t(h));
  EXPECT_EQ(r.dx & 0x0080, 0);  // not a device
  EXPECT_EQ(r.dx & 0x003F, kDriveD);
  EXPECT_EQ(r.dx & 0x0040, 0x0040);  // not yet written
  Write(h, "x");
  EXPECT_EQ(Dos(0x4400, uint16_t(h)).dx & 0x0040, 0);

  r = Dos(0x440A, uint16_t(h));
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(r.dx & 0x8000, 0);  // local
  EXPECT_EQ(Dos(0x440A, 12).ax, 6);
}

TEST_F(FileTest, NulSwallowsWritesAndReadsNothing) {
  int h = Open("NUL", 2);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Write(h, "gone"), 4);
  EXPECT_EQ(Read(h, 5), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "NUL"));
  EXPECT_EQ(Open("PRN", 1), -5);
  EXPECT_GE(Open("nul:", 1), 0);
  EXPECT_GE(Open("D:\\SOMEDIR\\NUL.TXT", 1), 0);  // in any folder, with any extension
}

TEST_F(FileTest, TerminateClosesHandlesAndThrowsTheErrorLevel) {
  int h = Create("KEPT.TXT");
  Write(h, "data");
  pc::Regs r;
  r.ax = 0x4C07;
  try {
    pc::MsDos(r);
    FAIL() << "4Ch returned";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.errorLevel, 7);
  }
  EXPECT_TRUE(pc::InterruptsEnabled());  // back in the parent
  EXPECT_EQ(Read(h, 1), "!6");
  EXPECT_EQ(ReadHostFile(folder / "KEPT.TXT"), "data");
  EXPECT_EQ(Dos(0x4D00).ax, 0x0007);
  EXPECT_EQ(Dos(0x4D00).ax, 0);  // handed out once
}

}  // namespace
}  // namespace dostest
