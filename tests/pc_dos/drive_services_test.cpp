// The services on the drives: commit (68h), free space (36h), create-new
// (5Bh) that never follows a link, and the machine's replace service (int
// 2Fh AX=DA01h) that puts a new file in an old one's place in one step.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "pc/core/interrupts.h"
#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

// The replace service: 0, or the error code in AX with carry set.
int Replace(const std::string& from, const std::string& to) {
  PutString(kNameOffset, from);
  PutString(kSecondNameOffset, to);
  pc::Regs r;
  r.ax = 0xDA01;
  r.ds = r.es = kScratchSegment;
  r.dx = kNameOffset;
  r.di = kSecondNameOffset;
  pc::CallInterrupt(0x2F, r);
  return r.carry() ? r.ax : 0;
}

// Commit (68h): 0, or the error code.
int Commit(int handle) {
  pc::Regs r = Dos(0x6800, uint16_t(handle));
  return r.carry() ? r.ax : 0;
}

using DriveServiceTest = EitherDriveTest;

TEST_P(DriveServiceTest, CommitPutsTheWrittenDataOnTheDrive) {
  int h = Create("WALL.$$$");
  ASSERT_EQ(h, 3);
  EXPECT_EQ(Write(h, "ten lines"), 9);
  EXPECT_EQ(Commit(h), 0);
  EXPECT_EQ(FileBytes("WALL.$$$"), "ten lines");  // before the close
  EXPECT_EQ(Commit(1), 0);                        // the console has nothing to put
  EXPECT_EQ(Close(h), 0);
  EXPECT_EQ(Commit(h), 6);  // closed
  EXPECT_EQ(Commit(19), 6);
  EXPECT_EQ(Commit(99), 6);
  EXPECT_EQ(Dos(0x5900).ax, 6);
}

TEST_P(DriveServiceTest, ReplaceRenamesTheNewFileOverTheOld) {
  PutFile("GLYPHRAC.DAT", "old wall");
  PutFile("GLYPHRAC.$$$", "new wall");
  EXPECT_EQ(Replace("glyphrac.$$$", "GLYPHRAC.DAT"), 0);
  EXPECT_EQ(FileBytes("GLYPHRAC.DAT"), "new wall");
  EXPECT_EQ(FileBytes("GLYPHRAC.$$$"), std::nullopt);

  // A missing target is a plain rename.
  PutFile("NEW.TXT", "first");
  EXPECT_EQ(Replace("NEW.TXT", "D:\\FIRST.TXT"), 0);
  EXPECT_EQ(FileBytes("FIRST.TXT"), "first");
  EXPECT_EQ(FileBytes("NEW.TXT"), std::nullopt);
}

TEST_P(DriveServiceTest, ReplaceRefusesAsDeleteAndRenameDo) {
  PutFile("OLD.DAT", "old");
  PutFile("NEW.DAT", "new");
  PutFolder("SUB");
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    int expected;
  };
  const Case cases[] = {
      {"a missing new file", "NONE.DAT", "OLD.DAT", 2},
      {"a new file in a missing folder", "NODIR\\NEW.DAT", "OLD.DAT", 3},
      {"a target in a missing folder", "NEW.DAT", "NODIR\\OLD.DAT", 3},
      {"a target with a wildcard", "NEW.DAT", "*.DAT", 3},
      {"a folder as the target", "NEW.DAT", "SUB", 5},
      {"a folder as the new file", "SUB", "OLD.DAT", 5},
      {"a target on another drive", "NEW.DAT", "C:\\OLD.DAT", 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Replace(c.from, c.to), c.expected) << c.what;
    EXPECT_EQ(Dos(0x5900).ax, c.expected) << c.what;
  }
  EXPECT_EQ(FileBytes("OLD.DAT"), "old");
  EXPECT_EQ(FileBytes("NEW.DAT"), "new");

  // A file a DOS open holds is not taken away, nor one that is read-only.
  int h = Open("OLD.DAT", 0x40);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Replace("NEW.DAT", "OLD.DAT"), 5);
  EXPECT_EQ(Dos(0x5900).ax, 32);
  Close(h);
  ASSERT_FALSE(DosWithName(0x4301, "OLD.DAT", 0x01).carry());
  EXPECT_EQ(Replace("NEW.DAT", "OLD.DAT"), 5);
  DosWithName(0x4301, "OLD.DAT", 0x00);
  EXPECT_EQ(Replace("NEW.DAT", "OLD.DAT"), 0);
  EXPECT_EQ(FileBytes("OLD.DAT"), "new");
}

TEST_P(DriveServiceTest, TheMultiplexInterruptAnswersItsInstallationCheckAndPassesTheRestOn) {
  pc::Regs r;
  r.ax = 0xDA00;
  pc::CallInterrupt(0x2F, r);
  EXPECT_EQ(r.al(), 0xFF);
  EXPECT_EQ(r.bx, 0x0100);

  // DOS started again over a handler already in place chains to it.
  std::vector<uint16_t> seen;
  pc::SetVector(0x2F, pc::AllocateNativeStub([&](pc::Regs& regs) { seen.push_back(regs.ax); }));
  pc::InstallDos();
  pc::InstallDos();  // a second time does not chain to itself
  pc::LoadProgram({"D:\\GLYPHRAC.EXE"}, {});
  r.ax = 0x1680;
  pc::CallInterrupt(0x2F, r);
  r.ax = 0xDA00;
  pc::CallInterrupt(0x2F, r);
  EXPECT_EQ(seen, std::vector<uint16_t>{0x1680});
  EXPECT_EQ(r.al(), 0xFF);
}

INSTANTIATE_ON_EITHER_DRIVE(DriveServiceTest);

TEST_F(MemoryDosTest, FreeSpaceCountsClustersOfTheDrive) {
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  auto small = std::make_shared<pc::MemoryDrive>(1 << 20);
  config.drives[kDriveD] = small;
  pc::ResetMachine(config);
  pc::InstallDos();
  pc::LoadProgram({"D:\\GLYPHRAC.EXE"}, {});
  pc::Regs r = Dos(0x3600, 0, 0, kDriveD + 1);
  EXPECT_EQ(r.ax, 64);   // sectors per cluster
  EXPECT_EQ(r.cx, 512);  // bytes per sector
  EXPECT_EQ(r.dx, 32);   // 1 MiB in clusters of 32 KiB
  EXPECT_EQ(r.bx, 32);
  small->PutFile("BIG.DAT", std::string(64 * 1024, 'x'));
  EXPECT_EQ(Dos(0x3600, 0, 0, kDriveD + 1).bx, 30);
  EXPECT_EQ(Dos(0x3600, 0, 0, 17).ax, 0xFFFF);  // Q: is no drive
  EXPECT_EQ(Dos(0x3600, 0, 0, 0).ax, 0xFFFF);   // nor is the current drive C: here
}

TEST_F(DosTest, FreeSpaceOfAHostFolderIsThatOfItsFileSystem) {
  pc::Regs r = Dos(0x3600, 0, 0, 0);  // the current drive, D:
  EXPECT_EQ(r.ax, 64);
  EXPECT_EQ(r.cx, 512);
  EXPECT_GT(r.dx, 0);
  EXPECT_LE(r.bx, r.dx);
}

// Links that a program never goes through when it makes a new file, and
// that the replace service follows on purpose.
class LinkTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    std::filesystem::create_directory(outside.path + "/real");
  }
  ScratchFolder outside;  // a folder not on any drive of DOS but C:
};

TEST_F(LinkTest, CreateNewNeverFollowsALinkToAFileOrToNothing) {
  WriteHostFile(outside / "victim", "precious");
  ASSERT_EQ(symlink((outside / "victim").c_str(), (folder / "PLANTED.$$$").c_str()), 0);
  ASSERT_EQ(symlink((outside / "nothing").c_str(), (folder / "DANGLING.$$$").c_str()), 0);
  for (const char* name : {"PLANTED.$$$", "planted.$$$", "DANGLING.$$$"}) {
    pc::Regs r = DosWithName(0x5B00, name);
    EXPECT_TRUE(r.carry()) << name;
    EXPECT_EQ(r.ax, 80) << name;  // the file exists
  }
  EXPECT_EQ(ReadHostFile(outside / "victim"), "precious");
  EXPECT_FALSE(std::filesystem::exists(outside / "nothing"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "PLANTED.$$$"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "DANGLING.$$$"));
}

// A link is a name only: delete (41h) takes the link away, whatever it
// leads to, and never touches that.
TEST_F(LinkTest, DeleteRemovesALinkItselfAndNeverWhatItLeadsTo) {
  WriteHostFile(outside / "victim", "precious");
  WriteHostFile(outside / "locked", "read-only");
  ASSERT_EQ(chmod((outside / "locked").c_str(), 0444), 0);
  struct Case {
    const char* what;
    const char* name;
    std::string leadsTo;
  };
  const Case cases[] = {
      {"a link to a file", "PLANTED.$$$", outside / "victim"},
      {"a link to a read-only file", "LOCKED.$$$", outside / "locked"},
      {"a link to a folder", "FOLDER.$$$", outside / "real"},
      {"a link to nothing", "DANGLING.$$$", outside / "nothing"},
      {"a relative link to nothing", "RELATIVE.$$$", "no such file"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(symlink(c.leadsTo.c_str(), (folder / c.name).c_str()), 0) << c.what;
    pc::Regs r = DosWithName(0x4100, c.name);
    EXPECT_FALSE(r.carry()) << c.what << ": error " << r.ax;
    struct stat st;
    EXPECT_NE(lstat((folder / c.name).c_str(), &st), 0) << c.what << ": the link is still there";
  }
  EXPECT_EQ(ReadHostFile(outside / "victim"), "precious");
  EXPECT_EQ(ReadHostFile(outside / "locked"), "read-only");
  EXPECT_TRUE(std::filesystem::is_directory(outside / "real"));
  EXPECT_FALSE(std::filesystem::exists(outside / "nothing"));

  // A name that is no link is refused as before: nothing there, a folder.
  pc::Regs gone = DosWithName(0x4100, "DANGLING.$$$");
  EXPECT_TRUE(gone.carry());
  EXPECT_EQ(gone.ax, 2);
  std::filesystem::create_directory(folder / "SUB");
  pc::Regs sub = DosWithName(0x4100, "SUB");
  EXPECT_TRUE(sub.carry());
  EXPECT_EQ(sub.ax, 5);
}

TEST_F(LinkTest, ReplaceThroughALinkReplacesTheFileItLeadsToAndTheLinkStays) {
  WriteHostFile(outside / "real/GLYPHRAC.DAT", "old wall");
  ASSERT_EQ(symlink((outside / "real/GLYPHRAC.DAT").c_str(), (folder / "GLYPHRAC.DAT").c_str()), 0);
  WriteHostFile(folder / "GLYPHRAC.$$$", "new wall");
  EXPECT_EQ(Replace("GLYPHRAC.$$$", "GLYPHRAC.DAT"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "GLYPHRAC.DAT"));
  EXPECT_EQ(ReadHostFile(outside / "real/GLYPHRAC.DAT"), "new wall");
  EXPECT_EQ(ReadHostFile(folder / "GLYPHRAC.DAT"), "new wall");
  EXPECT_FALSE(std::filesystem::exists(folder / "GLYPHRAC.$$$"));

  // A relative link, and one to a file not made yet.
  ASSERT_EQ(symlink("../FIRST.DAT", (folder / "SUB.LNK").c_str()), 0);
  WriteHostFile(folder / "NEW.$$$", "first");
  EXPECT_EQ(Replace("NEW.$$$", "SUB.LNK"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "SUB.LNK"));
  EXPECT_EQ(ReadHostFile(std::filesystem::path(folder.path).parent_path() / "FIRST.DAT"), "first");
  std::filesystem::remove(std::filesystem::path(folder.path).parent_path() / "FIRST.DAT");
}

// A folder on another file system than the scratch folder, or none.
std::string OtherFileSystemFolder(const std::string& than) {
  std::string base = testsupport::BaseOnAnotherFileSystem(than);
  if (base.empty()) return {};
  std::string pattern = base + "/pcdos_XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

TEST_F(LinkTest, ReplaceThroughALinkToAnotherFileSystemCopiesAndCommitsBesideTheTarget) {
  std::string elsewhere = OtherFileSystemFolder(folder.path);
  if (elsewhere.empty()) GTEST_SKIP() << "no folder on another file system than " << folder.path;
  WriteHostFile(elsewhere + "/GLYPHRAC.DAT", "old wall");
  ASSERT_EQ(symlink((elsewhere + "/GLYPHRAC.DAT").c_str(), (folder / "GLYPHRAC.DAT").c_str()), 0);
  WriteHostFile(folder / "GLYPHRAC.$$$", "new wall");
  int result = Replace("GLYPHRAC.$$$", "GLYPHRAC.DAT");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere)) {
    left.push_back(entry.path().filename().string());
  }
  std::string wall = ReadHostFile(elsewhere + "/GLYPHRAC.DAT");
  std::filesystem::remove_all(elsewhere);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(wall, "new wall");
  EXPECT_EQ(left, std::vector<std::string>{"GLYPHRAC.DAT"});  // no temporary file stays
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "GLYPHRAC.DAT"));
  EXPECT_FALSE(std::filesystem::exists(folder / "GLYPHRAC.$$$"));
}

// A plain Linux reader that opens the wall again and again while the door
// replaces it never finds it missing.
TEST_F(DosTest, AReaderNeverFindsTheReplacedFileMissing) {
  constexpr int kReplacements = 300;
  WriteHostFile(folder / "GLYPHRAC.DAT", "wall 0");
  std::string path = folder / "GLYPHRAC.DAT";
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    close(report[0]);
    // The parent's SIGTERM, held back, says when to stop.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    char ready = 1;
    if (write(report[1], &ready, 1) != 1) _exit(1);
    int missing = 0, reads = 0;
    for (;;) {
      int fd = open(path.c_str(), O_RDONLY);
      if (fd < 0 && errno == ENOENT) ++missing;
      if (fd >= 0) close(fd);
      ++reads;
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGTERM)) break;
    }
    int counts[2] = {missing, reads};
    _exit(write(report[1], counts, sizeof counts) == sizeof counts ? 0 : 1);
  }
  close(report[1]);
  char ready = 0;
  ASSERT_EQ(read(report[0], &ready, 1), 1);
  for (int i = 1; i <= kReplacements; ++i) {
    int h = Create("GLYPHRAC.$$$");
    ASSERT_GE(h, 0);
    Write(h, "wall " + std::to_string(i));
    ASSERT_EQ(Commit(h), 0);
    Close(h);
    ASSERT_EQ(Replace("GLYPHRAC.$$$", "GLYPHRAC.DAT"), 0) << i;
  }
  kill(reader, SIGTERM);
  int counts[2] = {-1, 0};
  ASSERT_EQ(read(report[0], counts, sizeof counts), ssize_t(sizeof counts));
  waitpid(reader, nullptr, 0);
  close(report[0]);
  EXPECT_EQ(counts[0], 0) << "of " << counts[1] << " opens";
  EXPECT_GT(counts[1], 0);
  EXPECT_EQ(ReadHostFile(path), "wall " + std::to_string(kReplacements));
}

}  // namespace
}  // namespace dostest
