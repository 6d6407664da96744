// A drive the machine serves itself: its files can be opened, read and
// found, and every change to it is refused with 5.
#include "pc/dos/served_drive.h"

#include "tests/pc_dos/dos_fixture.h"

namespace dostest {
namespace {

constexpr uint8_t kDriveY = 24;  // Z: is the machine's own
constexpr uint16_t kDtaOffset = 0x3000;

class ServedDriveTest : public MemoryDosTest {
 protected:
  void Configure(pc::MachineConfig& config) override {
    served->Serve("COMMAND.COM", std::string("\xB4\x4C\xCD\x21", 4));
    served->Serve("VERSION.TXT", [this] { return "build " + std::to_string(++builds); });
    config.drives[kDriveY] = served;
  }
  // Every name a search finds, with its size.
  std::vector<std::string> FindAll(const std::string& pattern) {
    Dos(0x1A00, 0, 0, kDtaOffset);
    std::vector<std::string> found;
    pc::Regs r = DosWithName(0x4E00, pattern, 0x10);
    while (!r.carry()) {
      found.push_back(GetString(kScratchSegment, kDtaOffset + 0x1E) + " " +
                      std::to_string(pc::PeekDword(kScratchSegment, kDtaOffset + 0x1A)));
      r = Dos(0x4F00);
    }
    return found;
  }

  std::shared_ptr<pc::ServedDrive> served = std::make_shared<pc::ServedDrive>();
  int builds = 0;
};

TEST_F(ServedDriveTest, ItsFilesOpenReadAndShowInFind) {
  int h = Open("y:\\command.com", 0x00);
  ASSERT_EQ(h, 3);
  EXPECT_EQ(Read(h, 10), std::string("\xB4\x4C\xCD\x21", 4));
  EXPECT_EQ(Seek(h, 2, 0), 4);
  Close(h);
  EXPECT_EQ(FindAll("Y:\\*.*"), (std::vector<std::string>{"COMMAND.COM 4", "VERSION.TXT 7"}));
  EXPECT_EQ(FindAll("Y:\\*.COM"), (std::vector<std::string>{"COMMAND.COM 4"}));
  EXPECT_EQ(DosWithName(0x4300, "Y:\\COMMAND.COM").cx, 0x21);  // read-only, archive
  EXPECT_EQ(Open("Y:\\MISSING.COM", 0x00), -2);
  EXPECT_EQ(Open("Y:\\DOS\\COMMAND.COM", 0x00), -3);
}

TEST_F(ServedDriveTest, AMadeFileIsMadeAgainAtEachOpen) {
  int h = Open("Y:\\VERSION.TXT", 0x40);
  std::string first = Read(h, 20);
  Close(h);
  EXPECT_EQ(first, "build " + std::to_string(builds));  // made for this open
  h = Open("Y:\\VERSION.TXT", 0x40);
  std::string second = Read(h, 20);
  Close(h);
  EXPECT_EQ(second, "build " + std::to_string(builds));
  EXPECT_NE(first, second);
}

TEST_F(ServedDriveTest, EveryChangeIsRefused) {
  PutString(kSecondNameOffset, "Y:\\OTHER.COM");
  ExpectEveryChangeRefused({
      {"open for writing", 0x3D01, "Y:\\COMMAND.COM", 0},
      {"open for reading and writing", 0x3D02, "Y:\\COMMAND.COM", 0},
      {"create over a file", 0x3C00, "Y:\\COMMAND.COM", 0},
      {"create a new name", 0x3C00, "Y:\\NEW.TXT", 0},
      {"create new", 0x5B00, "Y:\\NEW.TXT", 0},
      {"delete", 0x4100, "Y:\\COMMAND.COM", 0},
      {"rename", 0x5600, "Y:\\COMMAND.COM", 0},
      {"clear read-only", 0x4301, "Y:\\COMMAND.COM", 0x20},
      {"make a folder", 0x3900, "Y:\\DOS", 0},
  });
  int h = Open("Y:\\COMMAND.COM", 0x00);
  EXPECT_EQ(Write(h, "x"), -5);
  EXPECT_EQ(FindAll("Y:\\*.*").size(), 2u);
  EXPECT_EQ(Dos(0x3600, 0, 0, kDriveY + 1).bx, 0);  // no free room
}

}  // namespace
}  // namespace dostest
