// A drive shown read-only over another: what the drive below holds can be
// opened, read and found; every change is refused with 5 and leaves the
// drive below as it was.
#include "pc/dos/read_only_drive.h"

#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

constexpr uint8_t kDriveY = 24;
constexpr uint16_t kDtaOffset = 0x3000;

class ReadOnlyDriveTest : public MemoryDosTest {
 protected:
  void Configure(pc::MachineConfig& config) override {
    below->PutFile("DOOR32.SYS", "2\r\n5\r\n");
    below->PutFile("NODE1/DOOR.SYS", "COM1:\r\n");
    config.drives[kDriveY] = pc::MakeReadOnlyDrive(below);
  }

  std::shared_ptr<pc::MemoryDrive> below = std::make_shared<pc::MemoryDrive>();
};

TEST_F(ReadOnlyDriveTest, WhatTheDriveBelowHoldsReadsAndShows) {
  int h = Open("y:\\door32.sys", 0x00);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Read(h, 20), "2\r\n5\r\n");
  Close(h);
  h = Open("Y:\\NODE1\\DOOR.SYS", 0x40);  // read access, deny none
  ASSERT_GE(h, 0);
  EXPECT_EQ(Read(h, 20), "COM1:\r\n");
  Close(h);
  EXPECT_EQ(DosWithName(0x4300, "Y:\\DOOR32.SYS").cx, 0x21);  // read-only, archive
  Dos(0x1A00, 0, 0, kDtaOffset);
  ASSERT_FALSE(DosWithName(0x4E00, "Y:\\*.SYS").carry());
  EXPECT_EQ(GetString(kScratchSegment, kDtaOffset + 0x1E), "DOOR32.SYS");
  EXPECT_EQ(pc::PeekByte(kScratchSegment, kDtaOffset + 0x15), 0x21);
}

TEST_F(ReadOnlyDriveTest, EveryChangeIsRefusedAndTheDriveBelowStaysAsItWas) {
  PutString(kSecondNameOffset, "Y:\\OTHER.SYS");
  ExpectEveryChangeRefused({
      {"open for writing", 0x3D01, "Y:\\DOOR32.SYS", 0},
      {"open for reading and writing", 0x3D22, "Y:\\DOOR32.SYS", 0},
      {"create over a file", 0x3C00, "Y:\\DOOR32.SYS", 0},
      {"create a new name", 0x3C00, "Y:\\NEW.TXT", 0},
      {"create new", 0x5B00, "Y:\\NEW.TXT", 0},
      {"create a unique file", 0x5A00, "Y:\\", 0},
      {"delete", 0x4100, "Y:\\DOOR32.SYS", 0},
      {"rename", 0x5600, "Y:\\DOOR32.SYS", 0},
      {"clear read-only", 0x4301, "Y:\\DOOR32.SYS", 0x20},
      {"make a folder", 0x3900, "Y:\\DOS", 0},
      {"remove a folder", 0x3A00, "Y:\\NODE1", 0},
  });
  int h = Open("Y:\\DOOR32.SYS", 0x00);
  EXPECT_EQ(Write(h, "x"), -5);
  Close(h);
  EXPECT_EQ(Dos(0x3600, 0, 0, kDriveY + 1).bx, 0);  // no free room
  EXPECT_EQ(below->FileBytes("DOOR32.SYS"), "2\r\n5\r\n");
  EXPECT_EQ(below->FileBytes("NODE1/DOOR.SYS"), "COM1:\r\n");
  EXPECT_EQ(below->FileBytes("NEW.TXT"), std::nullopt);
  EXPECT_EQ(below->FileBytes("OTHER.SYS"), std::nullopt);
}

}  // namespace
}  // namespace dostest
