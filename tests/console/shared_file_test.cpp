#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/file_exists.h"
#include "console/share_mode.h"
#include "console/shared_text_file.h"
#include "host/drive_host_folder.h"
#include "pc/core/machine.h"
#include "pc/core/regs.h"
#include "pc/dos/dos.h"
#include "pc/runtime/dos_file_calls.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/text_file.h"
#include "tests/support/files.h"

namespace {

constexpr uint8_t kDriveD = 3;
constexpr uint8_t kDosSetDrive = 0x0E;
constexpr int kAccessDenied = 5;
constexpr int kFileNotFound = 2;

// A machine on a manual clock with DOS on a scratch host folder as the
// current drive D:.
class SharedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/console_XXXXXX";
    folder_ = mkdtemp(pattern);
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    host::PutHostRootOnDriveC(config);
    config.drives[kDriveD] = host::MakeHostFolderDrive(folder_);
    pc::ResetMachine(config);
    pc::InstallDos();
    pc::LoadProgram({"D:\\GLYPHRAC.EXE"}, {});
    pc::Regs regs;
    regs.set_ah(kDosSetDrive);
    regs.set_dl(kDriveD);
    pc::MsDos(regs);
    pc::ioChecks = false;
    fileOpenMode = pc::kDefaultFileMode;
  }
  void TearDown() override {
    pc::ioChecks = true;
    std::filesystem::remove_all(folder_);
  }
  void WriteHostFile(const std::string& name, const std::string& content) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << content;
  }
  std::string ReadHostFile(const std::string& name) {
    return testsupport::ReadFile(folder_ + "/" + name);
  }
  // Opens the file as another program would; the handle, or none.
  uint16_t HoldOpen(const char* name, uint8_t mode) {
    uint16_t handle = pc::kNoHandle;
    EXPECT_EQ(pc::DosOpenFile(name, mode, &handle), 0) << "holder mode " << int(mode);
    return handle;
  }

  std::string folder_;
};

TEST(ShareMode, SetsAccessAndSharing) {
  struct Case {
    bool othersRead, othersWrite;
    uint8_t mode;
  };
  for (Case c : {Case{true, true, 0x42}, Case{true, false, 0x22}, Case{false, true, 0x32},
                 Case{false, false, 0x12}}) {
    SetShareMode(c.othersRead, c.othersWrite);
    EXPECT_EQ(fileOpenMode, c.mode) << c.othersRead << c.othersWrite;
    EXPECT_EQ(pc::fileMode, c.mode) << "the runtime's byte is the same byte";
  }
  fileOpenMode = pc::kDefaultFileMode;
}

TEST_F(SharedFileTest, StatesThroughTheLifeOfTheRecord) {
  WriteHostFile("NEWS.ASC", "one\r\ntwo\r\n");
  SharedTextFile file;
  EXPECT_EQ(TextFileState(file), kTextStateUnassigned);
  AssignShared(file, "NEWS.ASC", true, true);
  EXPECT_EQ(TextFileState(file), kTextStateClosed);
  EXPECT_EQ(fileOpenMode, 0x42) << "assigning sets the share mode at once";
  pc::Reset(file);
  ASSERT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(TextFileState(file), kTextStateInput);
  EXPECT_EQ(SharedOpenMode(file), 0x40);
  EXPECT_EQ(pc::ReadLine(file), "one");
  EXPECT_EQ(pc::ReadLine(file), "two");
  EXPECT_TRUE(pc::Eof(file));
  pc::Close(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(TextFileState(file), kTextStateClosed);
}

TEST_F(SharedFileTest, MissingFileLeavesTheRecordClosedWithTheDosError) {
  SharedTextFile file;
  AssignShared(file, "NONE.ASC", true, true);
  pc::Reset(file);
  EXPECT_EQ(pc::IoResult(), kFileNotFound);
  EXPECT_EQ(TextFileState(file), kTextStateClosed);
  EXPECT_EQ(file.handle, pc::kNoHandle);
}

// Another program holds the file open; the shared open for reading works
// when neither side denies what the other does.
TEST_F(SharedFileTest, OpenForReadingBesideAnotherHolder) {
  struct Case {
    uint8_t holderMode;
    bool othersRead, othersWrite;
    int result;
  };
  const Case cases[] = {
      {0x42, true, true, 0},               // holder reads and writes, denies nothing
      {0x40, true, false, 0},              // holder only reads; we deny writing
      {0x22, true, true, 0},               // holder denies writing; we only read
      {0x42, true, false, kAccessDenied},  // we deny writing, the holder writes
      {0x32, true, true, kAccessDenied},   // holder denies reading
      {0x12, true, true, kAccessDenied},   // holder denies all
      {0x02, true, true, kAccessDenied},   // holder in compatibility mode
  };
  WriteHostFile("CHAT.ANS", "hello\r\n");
  for (const Case& c : cases) {
    uint16_t holder = HoldOpen("CHAT.ANS", c.holderMode);
    SharedTextFile file;
    AssignShared(file, "CHAT.ANS", c.othersRead, c.othersWrite);
    pc::Reset(file);
    EXPECT_EQ(pc::IoResult(), c.result) << "holder " << int(c.holderMode);
    if (c.result == 0) {
      EXPECT_EQ(pc::ReadLine(file), "hello");
      pc::Close(file);
    } else {
      EXPECT_EQ(TextFileState(file), kTextStateClosed);
    }
    pc::DosCloseFile(holder);
  }
}

TEST_F(SharedFileTest, RewriteCreatesAndEachWriteReachesTheFile) {
  WriteHostFile("LOG.TXT", "old contents");
  SharedTextFile file;
  AssignShared(file, "LOG.TXT", true, false);
  pc::Rewrite(file);
  ASSERT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(TextFileState(file), kTextStateOutput);
  EXPECT_EQ(SharedOpenMode(file), 0x21);
  pc::WriteLine(file, "first");
  EXPECT_EQ(ReadHostFile("LOG.TXT"), "first\r\n") << "a write is flushed at once";
  pc::WriteText(file, "second");
  pc::Close(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(ReadHostFile("LOG.TXT"), "first\r\nsecond");
}

TEST_F(SharedFileTest, AppendGoesToTheEndOrCreates) {
  WriteHostFile("WALL.DAT", "line 1\r\n");
  SharedTextFile file;
  AssignShared(file, "WALL.DAT", false, false);
  pc::Append(file);
  ASSERT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(TextFileState(file), kTextStateOutput);
  EXPECT_EQ(SharedOpenMode(file), 0x12);
  pc::WriteLine(file, "line 2");
  pc::Close(file);
  EXPECT_EQ(ReadHostFile("WALL.DAT"), "line 1\r\nline 2\r\n");

  SharedTextFile fresh;
  AssignShared(fresh, "FRESH.DAT", true, true);
  pc::Append(fresh);
  ASSERT_EQ(pc::IoResult(), 0);
  pc::WriteLine(fresh, "x");
  pc::Close(fresh);
  EXPECT_TRUE(FileExists("FRESH.DAT"));
  pc::Reset(fresh);
  EXPECT_EQ(pc::ReadLine(fresh), "x");
  pc::Close(fresh);
}

TEST_F(SharedFileTest, FileExistsForFilesOnly) {
  WriteHostFile("THERE.TXT", "x");
  std::filesystem::create_directory(folder_ + "/SUBDIR");
  WriteHostFile("SUBDIR/INNER.TXT", "y");
  struct Case {
    const char* name;
    bool exists;
  };
  for (Case c : {Case{"THERE.TXT", true}, Case{"there.txt", true}, Case{"D:\\THERE.TXT", true},
                 Case{"SUBDIR\\INNER.TXT", true}, Case{"SUBDIR", false}, Case{"MISSING.TXT", false},
                 Case{"*.TXT", false}, Case{"", false}}) {
    EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
  }
}

}  // namespace
