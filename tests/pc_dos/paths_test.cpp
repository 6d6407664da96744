// DOS names on host folders: drive letters, both separators, names that
// match case-blind, ".." stopping at a drive's root, and the current
// directory.
#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

class PathTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    std::filesystem::create_directories(folder / "bbs/node1");
    WriteHostFile(folder / "bbs/node1/pcedoor.da1", "drop file");
    WriteHostFile(folder / "TOP.TXT", "top");
  }
  std::string CurrentDirectory(uint8_t drive = 0) {
    pc::Regs r;
    r.ax = 0x4700;
    r.dx = drive;
    r.ds = kScratchSegment;
    r.si = kBufferOffset;
    pc::MsDos(r);
    if (r.carry()) return "!" + std::to_string(r.ax);
    return GetString(kScratchSegment, kBufferOffset);
  }
};

TEST_F(PathTest, NamesReachTheDriveFolderWhateverTheirSpelling) {
  const char* const spellings[] = {
      "D:\\BBS\\NODE1\\PCEDOOR.DA1",
      "d:/bbs/node1/pcedoor.da1",
      "\\Bbs/NoDe1\\PceDoor.Da1",
      "BBS\\NODE1\\..\\NODE1\\.\\PCEDOOR.DA1",
      "D:\\..\\..\\BBS\\NODE1\\PCEDOOR.DA1",
      "BBS\\\\NODE1\\PCEDOOR.DA1",
  };
  for (const char* name : spellings) EXPECT_EQ(ReadVia(name), "drop file") << name;
  EXPECT_EQ(ReadVia("TOP.TXT."), "top");  // a trailing dot is an empty extension
  EXPECT_EQ(ReadVia("D:\\BBS\\...\\TOP.TXT"), "!3");
}

TEST_F(PathTest, DriveCIsTheHostRootSoHostPathsWorkAsDosPaths) {
  Dos(0x0E00, 0, 0, 2);  // select C:
  EXPECT_EQ(Dos(0x1900).al(), 2);
  EXPECT_EQ(ReadVia(folder / "bbs/node1/pcedoor.da1"), "drop file");
  EXPECT_EQ(ReadVia("C:" + folder / "TOP.TXT"), "top");
  EXPECT_EQ(ReadVia("C:\\..\\" + folder.path.substr(1) + "\\TOP.TXT"), "top");
}

TEST_F(PathTest, ChangeDirectoryAndCurrentDirectory) {
  EXPECT_EQ(CurrentDirectory(), "");
  EXPECT_FALSE(DosWithName(0x3B00, "bbs\\node1").carry());
  EXPECT_EQ(CurrentDirectory(), "BBS\\NODE1");
  EXPECT_EQ(CurrentDirectory(kDriveD + 1), "BBS\\NODE1");
  EXPECT_EQ(ReadVia("PCEDOOR.DA1"), "drop file");
  EXPECT_EQ(ReadVia("..\\..\\TOP.TXT"), "top");
  EXPECT_EQ(ReadVia("D:PCEDOOR.DA1"), "drop file");  // the drive's own current folder
  EXPECT_FALSE(DosWithName(0x3B00, "..\\..\\..\\..").carry());
  EXPECT_EQ(CurrentDirectory(), "");
  EXPECT_EQ(DosWithName(0x3B00, "NOWHERE").ax, 3);
  EXPECT_EQ(CurrentDirectory(), "");
  EXPECT_EQ(CurrentDirectory(17), "!15");  // Q: has no folder

  // Selecting a drive that does not exist keeps the current one.
  pc::Regs r = Dos(0x0E00, 0, 0, 16);
  EXPECT_GE(r.al(), 5);
  EXPECT_EQ(Dos(0x1900).al(), kDriveD);
}

TEST_F(PathTest, AFolderTooDeepForDosToStateIsRefusedByCurrentDirectoryNotCut) {
  std::string deep = "bbs/" + std::string(40, 'a') + "/" + std::string(30, 'b');
  std::filesystem::create_directories(folder / deep);
  EXPECT_FALSE(DosWithName(0x3B00, deep).carry());
  EXPECT_EQ(CurrentDirectory(), "!3");
  EXPECT_EQ(ReadVia("..\\..\\NODE1\\PCEDOOR.DA1"), "drop file");
  EXPECT_FALSE(DosWithName(0x3B00, "..").carry());
  EXPECT_EQ(CurrentDirectory(), "BBS\\" + std::string(40, 'A'));
}

TEST_F(PathTest, MakeAndRemoveDirectory) {
  EXPECT_FALSE(DosWithName(0x3900, "NEWDIR").carry());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "NEWDIR"));
  EXPECT_EQ(DosWithName(0x3900, "MISSING\\SUB").ax, 3);
  DosWithName(0x3B00, "NEWDIR");
  EXPECT_EQ(DosWithName(0x3A00, "\\NEWDIR").ax, 16);  // the current directory
  DosWithName(0x3B00, "\\");
  EXPECT_EQ(DosWithName(0x3A00, "bbs").ax, 5);  // not empty
  EXPECT_FALSE(DosWithName(0x3A00, "newdir").carry());
  EXPECT_FALSE(std::filesystem::exists(folder / "NEWDIR"));
}

TEST_F(PathTest, ANewFileKeepsTheNameAsGivenAndLaterOpensFindIt) {
  int h = Create("bbs\\NODE1\\Wall.Dat");
  ASSERT_GE(h, 0);
  Write(h, "x");
  Close(h);
  EXPECT_TRUE(std::filesystem::exists(folder / "bbs/node1/Wall.Dat"));
  EXPECT_EQ(ReadVia("BBS\\NODE1\\WALL.DAT"), "x");
  // Creating it again under another spelling truncates the same file.
  h = Create("BBS\\NODE1\\WALL.DAT");
  Close(h);
  EXPECT_EQ(ReadHostFile(folder / "bbs/node1/Wall.Dat"), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "bbs/node1/WALL.DAT"));
}

class WorkingDirectoryTest : public PathTest {
 protected:
  void Configure(pc::MachineConfig& config) override {
    config.drives[2] = host::MakeHostFolderDrive(folder.path);
    config.workingDirectory = folder.path + "/bbs/node1";
  }
};

TEST_F(WorkingDirectoryTest, CurrentDirectoryStartsAtTheWorkingDirectoryInsideDriveC) {
  // SetUp ran before the folders existed; start DOS again now that they do.
  pc::InstallDos();
  pc::LoadProgram({"C:\\DOOR.EXE"}, {});
  EXPECT_EQ(Dos(0x1900).al(), 2);
  EXPECT_EQ(CurrentDirectory(), "BBS\\NODE1");
  EXPECT_EQ(ReadVia("pcedoor.da1"), "drop file");
}

class OutsideWorkingDirectoryTest : public PathTest {
 protected:
  void Configure(pc::MachineConfig& config) override {
    config.drives[2] = host::MakeHostFolderDrive(folder.path + "/bbs");
    config.workingDirectory = "/";
  }
};

TEST_F(OutsideWorkingDirectoryTest, AWorkingDirectoryOutsideDriveCStartsAtItsRoot) {
  pc::InstallDos();
  pc::LoadProgram({"C:\\DOOR.EXE"}, {});
  EXPECT_EQ(CurrentDirectory(), "");
  EXPECT_EQ(ReadVia("NODE1\\PCEDOOR.DA1"), "drop file");
  EXPECT_EQ(ReadVia("..\\TOP.TXT"), "!2");  // ".." stops at the drive's root
}

}  // namespace
}  // namespace dostest
