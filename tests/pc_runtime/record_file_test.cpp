// Record files over DOS handles: records and blocks, positions and sizes,
// short files, the open mode, names, and errors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "pc/runtime/exit.h"
#include "pc/runtime/files.h"
#include "runtime_fixture.h"

namespace rttest {
namespace {

class RecordFileTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    pc::ioChecks = false;
    pc::fileMode = pc::kDefaultFileMode;
    pc::IoResult();
  }
  void TearDown() override {
    pc::ioChecks = true;
    RuntimeTest::TearDown();
  }
};

using Record = std::array<char, 10>;
Record RecordOf(char fill) {
  Record r;
  r.fill(fill);
  return r;
}

TEST_F(RecordFileTest, RecordsAndBlocksGoWhereThePositionSays) {
  pc::RecordFile file;
  pc::Assign(file, "DATA.DAT");
  pc::Rewrite(file, sizeof(Record));
  Record block[2] = {RecordOf('a'), RecordOf('b')};
  uint32_t done = 0;
  pc::BlockWrite(file, block, 2, &done);
  EXPECT_EQ(done, 2u);
  Record c = RecordOf('c');
  pc::WriteRecord(file, c.data());
  EXPECT_EQ(pc::FileSize(file), 3u);
  EXPECT_EQ(pc::FilePos(file), 3u);
  EXPECT_TRUE(pc::Eof(file));

  pc::Seek(file, 1);
  Record got{};
  EXPECT_EQ(pc::ReadRecord(file, got.data()), sizeof(Record));
  EXPECT_EQ(got, RecordOf('b'));
  EXPECT_EQ(pc::FilePos(file), 2u);
  EXPECT_FALSE(pc::Eof(file));

  pc::BlockWrite(file, block, 0, &done);  // no records: the file stays as it is
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(pc::FileSize(file), 3u);
  pc::Truncate(file);
  EXPECT_EQ(pc::FileSize(file), 2u);
  pc::Close(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(HostFile("DATA.DAT"), std::string(10, 'a') + std::string(10, 'b'));
}

TEST_F(RecordFileTest, AShortFileShowsHowMuchOfTheRecordCame) {
  PutHostFile("SHORT.DAT", "1234567");
  pc::RecordFile file;
  pc::Assign(file, "SHORT.DAT");
  pc::Reset(file, sizeof(Record));
  ASSERT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(pc::FileSize(file), 0u);

  Record got = RecordOf('.');
  EXPECT_EQ(pc::ReadRecord(file, got.data()), 7u);
  EXPECT_EQ(pc::IoResult(), pc::kErrorDiskRead);
  EXPECT_EQ(std::string(got.data(), got.size()), "1234567...");

  pc::Seek(file, 0);
  uint32_t done = 99;
  pc::BlockRead(file, got.data(), 1, &done);
  EXPECT_EQ(pc::IoResult(), 0);  // with a count to look at, short is no error
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(file.lastTransferBytes, 7u);

  pc::ioChecks = true;
  pc::Seek(file, 0);
  EXPECT_THROW(pc::ReadRecord(file, got.data()), pc::HaltUnwind);
  EXPECT_EQ(pc::exitCode, pc::kErrorDiskRead);
}

TEST_F(RecordFileTest, ResetOpensWithFileModeAsItStands) {
  PutHostFile("MODE.DAT", std::string(10, 'x'));
  pc::RecordFile file;
  pc::Assign(file, "MODE.DAT");
  pc::fileMode = pc::kAccessRead;
  pc::Reset(file, sizeof(Record));
  ASSERT_EQ(pc::IoResult(), 0);
  Record r = RecordOf('y');
  pc::WriteRecord(file, r.data());
  EXPECT_EQ(pc::IoResult(), pc::kErrorAccessDenied);
  pc::Close(file);
  pc::IoResult();

  // Deny write, as the BBS's files are read: a second opener that wants to
  // write is kept out.
  pc::fileMode = 0x22;
  pc::RecordFile other;
  pc::Assign(other, "MODE.DAT");
  pc::Reset(file, sizeof(Record));
  EXPECT_EQ(pc::IoResult(), 0);
  pc::Reset(other, sizeof(Record));
  EXPECT_EQ(pc::IoResult(), pc::kErrorAccessDenied);
}

TEST_F(RecordFileTest, RewriteTakesTheSharingModeToo) {
  pc::fileMode = 0x12;  // deny all
  pc::RecordFile file, other;
  pc::Assign(file, "NEW.DAT");
  pc::Assign(other, "NEW.DAT");
  pc::Rewrite(file, sizeof(Record));
  EXPECT_EQ(pc::IoResult(), 0);
  pc::fileMode = 0x40;  // read, deny none
  pc::Reset(other, sizeof(Record));
  EXPECT_EQ(pc::IoResult(), pc::kErrorAccessDenied);
  Record r = RecordOf('z');
  pc::WriteRecord(file, r.data());
  pc::Close(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(HostFile("NEW.DAT"), std::string(10, 'z'));
}

TEST_F(RecordFileTest, EraseAndRenameWorkByTheAssignedName) {
  PutHostFile("OLD.DAT", "x");
  pc::RecordFile file;
  pc::Assign(file, "OLD.DAT");
  pc::Rename(file, "NEW.DAT");
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(file.name, "NEW.DAT");
  EXPECT_FALSE(HostFileExists("OLD.DAT"));
  EXPECT_EQ(HostFile("NEW.DAT"), "x");
  pc::Erase(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_FALSE(HostFileExists("NEW.DAT"));
  pc::Erase(file);
  EXPECT_EQ(pc::IoResult(), pc::kErrorFileNotFound);
}

// The BBS configuration is a record of 15211 bytes: more than DOS moves in
// one call through the runtime's area.
constexpr uint32_t kLargeRecordBytes = 15211;

TEST_F(RecordFileTest, ALargeRecordGoesWholeAndAShortOneShowsItsLength) {
  std::string record(kLargeRecordBytes, '\0');
  for (size_t i = 0; i < record.size(); ++i) record[i] = char(i * 7 + i / 251);
  pc::RecordFile file;
  pc::Assign(file, "EXPRESS.CF0");
  pc::Rewrite(file, kLargeRecordBytes);
  pc::WriteRecord(file, record.data());
  pc::Close(file);
  ASSERT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(HostFile("EXPRESS.CF0"), record);

  std::string back(kLargeRecordBytes, '\0');
  pc::Reset(file, kLargeRecordBytes);
  EXPECT_EQ(pc::ReadRecord(file, back.data()), kLargeRecordBytes);
  EXPECT_EQ(back, record);
  pc::Close(file);
  EXPECT_EQ(pc::IoResult(), 0);

  PutHostFile("EXPRESS.CF0", record.substr(0, 5000));
  std::string shortBack(kLargeRecordBytes, '.');
  pc::Reset(file, kLargeRecordBytes);
  EXPECT_EQ(pc::ReadRecord(file, shortBack.data()), 5000u);
  EXPECT_EQ(pc::IoResult(), pc::kErrorDiskRead);
  EXPECT_EQ(shortBack, record.substr(0, 5000) + std::string(kLargeRecordBytes - 5000, '.'));
}

// A program that shrank its memory block below the runtime's area still
// reads and writes files, and can grow its block back afterwards.
TEST_F(RecordFileTest, FilesWorkWhileTheProgramsBlockIsShrunk) {
  pc::Regs regs;
  regs.ax = 0x6200;
  pc::MsDos(regs);
  uint16_t psp = regs.bx;
  uint16_t fullParagraphs = pc::PeekWord(uint16_t(psp - 1), 3);
  regs = {};
  regs.ax = 0x4A00;
  regs.es = psp;
  regs.bx = 0x20;
  pc::MsDos(regs);
  ASSERT_FALSE(regs.carry());

  pc::RecordFile file;
  pc::Assign(file, "SWAP.DAT");
  pc::Rewrite(file, sizeof(Record));
  Record r = RecordOf('s');
  pc::WriteRecord(file, r.data());
  pc::Close(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(HostFile("SWAP.DAT"), std::string(10, 's'));

  regs = {};
  regs.ax = 0x4A00;
  regs.es = psp;
  regs.bx = fullParagraphs;
  pc::MsDos(regs);
  EXPECT_FALSE(regs.carry()) << "a block was left in the way";
}

struct RecordErrorCase {
  const char* name;
  void (*act)(pc::RecordFile& file);
  int error;
};

void ReadUnassigned(pc::RecordFile& file) {
  Record r;
  pc::ReadRecord(file, r.data());
}
void ReadClosed(pc::RecordFile& file) {
  pc::Assign(file, "ANY.DAT");
  Record r;
  pc::ReadRecord(file, r.data());
}
void SeekClosed(pc::RecordFile& file) {
  pc::Assign(file, "ANY.DAT");
  pc::Seek(file, 1);
}
void ResetMissing(pc::RecordFile& file) {
  pc::Assign(file, "MISSING.DAT");
  pc::Reset(file, 10);
}
void ResetWithoutRecordSize(pc::RecordFile& file) {
  pc::Assign(file, "ANY.DAT");
  pc::Rewrite(file, 0);
}
void CloseTwice(pc::RecordFile& file) {
  pc::Assign(file, "ANY.DAT");
  pc::Rewrite(file, 10);
  pc::Close(file);
  pc::Close(file);
}

class RecordErrorTest : public RecordFileTest,
                        public ::testing::WithParamInterface<RecordErrorCase> {};

TEST_P(RecordErrorTest, IsKeptForIoResult) {
  pc::RecordFile file;
  GetParam().act(file);
  EXPECT_EQ(pc::IoResult(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, RecordErrorTest,
    ::testing::Values(RecordErrorCase{"ReadUnassigned", ReadUnassigned, pc::kErrorFileNotAssigned},
                      RecordErrorCase{"ReadClosed", ReadClosed, pc::kErrorFileNotOpen},
                      RecordErrorCase{"SeekClosed", SeekClosed, pc::kErrorFileNotOpen},
                      RecordErrorCase{"ResetMissing", ResetMissing, pc::kErrorFileNotFound},
                      RecordErrorCase{"NoRecordSize", ResetWithoutRecordSize,
                                      pc::kErrorInvalidFileAccessCode},
                      RecordErrorCase{"CloseTwice", CloseTwice, pc::kErrorFileNotOpen}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace rttest
