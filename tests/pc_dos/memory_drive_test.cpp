// The drive in memory through DOS: files, folders and names as on a host
// folder, sharing and record locks between the opens of one program, and a
// full drive.
#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

using MemoryDriveTest = MemoryDosTest;

TEST_F(MemoryDriveTest, FilesAndFoldersMadeThroughDosLandInTheDrive) {
  ASSERT_FALSE(DosWithName(0x3900, "Doors").carry());
  int h = Create("doors\\Wall.Dat");
  ASSERT_EQ(h, 3);
  EXPECT_EQ(Write(h, "Hello, wall"), 11);
  EXPECT_EQ(Seek(h, 0, 7), 7);
  EXPECT_EQ(Read(h, 100), "wall");
  EXPECT_EQ(Seek(h, 2, -4), 7);
  EXPECT_EQ(Write(h, "WALL!"), 5);
  Close(h);
  EXPECT_EQ(drive->FileBytes("Doors/Wall.Dat"), "Hello, WALL!");  // the name as given

  drive->PutFile("Doors/OTHER.TXT", "other");
  h = Open("D:\\DOORS\\other.txt", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Read(h, 10), "other");
  Close(h);

  pc::Regs r = Rename("DOORS\\WALL.DAT", "DOORS\\RENAMED.DAT");
  ASSERT_FALSE(r.carry()) << r.ax;
  EXPECT_EQ(drive->FileBytes("Doors/Wall.Dat"), std::nullopt);
  EXPECT_EQ(drive->FileBytes("Doors/RENAMED.DAT"), "Hello, WALL!");

  ASSERT_FALSE(DosWithName(0x4301, "DOORS\\RENAMED.DAT", 0x01).carry());
  EXPECT_EQ(DosWithName(0x4300, "DOORS\\RENAMED.DAT").cx, 0x21);
  EXPECT_EQ(Open("DOORS\\RENAMED.DAT", 2), -5);
  EXPECT_EQ(DosWithName(0x4100, "DOORS\\RENAMED.DAT").ax, 5);
  DosWithName(0x4301, "DOORS\\RENAMED.DAT", 0x00);
  EXPECT_FALSE(DosWithName(0x4100, "DOORS\\RENAMED.DAT").carry());
  EXPECT_FALSE(DosWithName(0x4100, "DOORS\\OTHER.TXT").carry());
  EXPECT_FALSE(DosWithName(0x3A00, "DOORS").carry());
  EXPECT_EQ(DosWithName(0x3B00, "DOORS").ax, 3);
}

TEST_F(MemoryDriveTest, SharingModesAndRecordLocksHoldBetweenItsOpens) {
  drive->PutFile("SHARED.DAT", std::string(40, '.'));
  int first = Open("SHARED.DAT", 0x22);  // read/write, deny write
  ASSERT_EQ(first, 3);
  EXPECT_EQ(Open("SHARED.DAT", 0x41), -5);
  EXPECT_EQ(Dos(0x5900).ax, 32);
  int second = Open("SHARED.DAT", 0x40);  // reading is still allowed
  ASSERT_EQ(second, 4);
  EXPECT_EQ(DosWithName(0x4100, "SHARED.DAT").ax, 5);  // held open

  pc::Regs r;
  r.ax = 0x5C00;
  r.bx = uint16_t(first);
  r.dx = 10;
  r.di = 10;  // bytes 10-19
  pc::MsDos(r);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(Read(second, 10), "..........");
  EXPECT_EQ(Read(second, 10), "!33");
  Close(first);  // closing drops the lock
  EXPECT_EQ(Read(second, 10), "..........");
  Close(second);
  EXPECT_FALSE(DosWithName(0x4100, "SHARED.DAT").carry());
}

TEST_F(MemoryDriveTest, AFullDriveTakesWhatFitsAsAShortWrite) {
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  auto tiny = std::make_shared<pc::MemoryDrive>(100);
  config.drives[kDriveD] = tiny;
  pc::ResetMachine(config);
  pc::InstallDos();
  pc::LoadProgram({"D:\\GLYPHRAC.EXE"}, {});
  Dos(0x0E00, 0, 0, kDriveD);
  int h = Create("FULL.DAT");
  ASSERT_EQ(h, 3);
  EXPECT_EQ(Write(h, std::string(60, 'a')), 60);
  EXPECT_EQ(Write(h, std::string(60, 'b')), 40);  // no error: a short count
  EXPECT_EQ(Write(h, "c"), 0);
  EXPECT_EQ(Seek(h, 0, 0), 0);
  EXPECT_EQ(Write(h, "overwrite"), 9);  // what is there can still be written
  Close(h);
  EXPECT_EQ(tiny->FileBytes("FULL.DAT"), "overwrite" + std::string(51, 'a') + std::string(40, 'b'));
  EXPECT_FALSE(DosWithName(0x4100, "FULL.DAT").carry());
  h = Create("AGAIN.DAT");
  EXPECT_EQ(Write(h, std::string(100, 'x')), 100);  // deleting gave the room back
}

// A drive that says it is on another machine, as a host folder on a network
// file system does.
class RemoteDrive : public pc::MemoryDrive {
 public:
  bool Remote() override { return true; }
};

class RemoteDriveTest : public MemoryDosTest {
 protected:
  void Configure(pc::MachineConfig& config) override {
    config.drives[kDriveE] = std::make_shared<RemoteDrive>();
  }
  static constexpr uint8_t kDriveE = 4;
};

TEST_F(RemoteDriveTest, IoctlTellsARemoteDriveAndItsFilesFromLocalOnes) {
  EXPECT_EQ(Dos(0x4409, uint16_t(kDriveE + 1)).dx & 0x1000, 0x1000);
  EXPECT_EQ(Dos(0x4409, uint16_t(kDriveD + 1)).dx & 0x1000, 0);
  int remote = Create("E:\\NET.DAT");
  int local = Create("D:\\HERE.DAT");
  EXPECT_EQ(Dos(0x440A, uint16_t(remote)).dx & 0x8000, 0x8000);
  EXPECT_EQ(Dos(0x440A, uint16_t(local)).dx & 0x8000, 0);
  EXPECT_EQ(Dos(0x440A, 1).dx & 0x8000, 0);  // the console
}

}  // namespace
}  // namespace dostest
