// The video BIOS on each adapter: start state, mode sets, fonts, the EGA
// information call, scrolling and the character functions.
#include <gtest/gtest.h>

#include "bios_fixture.h"

namespace pc {
namespace {

class VideoTest : public BiosTest {};

struct AdapterCase {
  VideoAdapter adapter;
  uint8_t mode;
  uint16_t segment;
  uint16_t crtc;
  uint16_t equipmentVideo;  // bits 4-5
  uint16_t cursorType;
  int charHeight;  // 0: no EGA fields
};

TEST_F(VideoTest, EachAdapterStartsInItsTextModeWithAClearScreen) {
  const AdapterCase cases[] = {
      {VideoAdapter::kVga, 3, 0xB800, 0x3D4, 0x00, 0x0607, 16},
      {VideoAdapter::kEga, 3, 0xB800, 0x3D4, 0x00, 0x0607, 14},
      {VideoAdapter::kCga, 3, 0xB800, 0x3D4, 0x20, 0x0607, 0},
      {VideoAdapter::kMda, 7, 0xB000, 0x3B4, 0x30, 0x0B0C, 0},
  };
  for (const AdapterCase& c : cases) {
    Boot(c.adapter);
    SCOPED_TRACE(int(c.adapter));
    EXPECT_EQ(Bda(0x49), c.mode);
    EXPECT_EQ(BdaW(0x4A), 80);
    EXPECT_EQ(BdaW(0x4C), 0x1000);
    EXPECT_EQ(BdaW(0x50), 0);
    EXPECT_EQ(BdaW(0x60), c.cursorType);
    EXPECT_EQ(Bda(0x62), 0);
    EXPECT_EQ(BdaW(0x63), c.crtc);
    EXPECT_EQ(BdaW(0x10) & 0x30, c.equipmentVideo);
    if (c.charHeight) {
      EXPECT_EQ(Bda(0x84), 24);
      EXPECT_EQ(Bda(0x85), c.charHeight);
    } else {
      EXPECT_EQ(Bda(0x84), 0);
    }
    EXPECT_EQ(Cell(c.segment, 0, 0), 0x0720);
    EXPECT_EQ(Cell(c.segment, 24, 79), 0x0720);
    EXPECT_EQ(Int(0x10, 0x0F00).ax, 0x5000 | c.mode);
  }
}

TEST_F(VideoTest, ModeSetClearsUnlessBit7AndRefusesModesTheCardLacks) {
  *MemoryAt(Linear(0xB800, 10)) = 'Z';
  Int(0x10, 0x0083);  // mode 3, keep memory
  EXPECT_EQ(Cell(0xB800, 0, 5) & 0xFF, 'Z');
  EXPECT_EQ(Int(0x10, 0x0F00).al(), 0x83);
  Int(0x10, 0x0003);
  EXPECT_EQ(Cell(0xB800, 0, 5), 0x0720);
  Int(0x10, 0x0007);  // VGA has mode 7
  EXPECT_EQ(Bda(0x49), 7);
  EXPECT_EQ(BdaW(0x63), 0x3B4);
  EXPECT_EQ(Cell(0xB000, 0, 0), 0x0720);

  Boot(VideoAdapter::kCga);
  Int(0x10, 0x0007);
  EXPECT_EQ(Bda(0x49), 3);
  Boot(VideoAdapter::kMda);
  Int(0x10, 0x0003);
  EXPECT_EQ(Bda(0x49), 7);
}

struct FontCase {
  VideoAdapter adapter;
  int tallRows;
  int normalHeight;
};

TEST_F(VideoTest, EightByEightFontGivesTallScreensAndBack) {
  const FontCase cases[] = {{VideoAdapter::kVga, 50, 16}, {VideoAdapter::kEga, 43, 14}};
  for (const FontCase& c : cases) {
    Boot(c.adapter);
    SCOPED_TRACE(int(c.adapter));
    Int(0x10, 0x1112);
    EXPECT_EQ(Bda(0x84), c.tallRows - 1);
    EXPECT_EQ(Bda(0x85), 8);
    EXPECT_EQ(BdaW(0x60), 0x0607);
    EXPECT_EQ(BdaW(0x4C), c.tallRows * 160);
    Int(0x10, 0x1114);
    EXPECT_EQ(Bda(0x84), 24);
    EXPECT_EQ(Bda(0x85), c.normalHeight);
    Int(0x10, 0x1112);
    Int(0x10, 0x0003);  // a mode set returns to 25 rows
    EXPECT_EQ(Bda(0x84), 24);
  }
  Boot(VideoAdapter::kCga);
  Int(0x10, 0x1112);
  EXPECT_EQ(Bda(0x84), 0);
  EXPECT_EQ(Bda(0x85), 0);
}

TEST_F(VideoTest, EgaInformationLeavesRegistersAloneOnOlderCards) {
  for (VideoAdapter a : {VideoAdapter::kCga, VideoAdapter::kMda}) {
    Boot(a);
    Regs r = Int(0x10, 0x1200, 0x0010, 0xFFFF);
    EXPECT_EQ(r.cx, 0xFFFF);
    EXPECT_EQ(r.bx, 0x0010);
  }
  for (VideoAdapter a : {VideoAdapter::kEga, VideoAdapter::kVga}) {
    Boot(a);
    Regs r = Int(0x10, 0x1200, 0x0010, 0xFFFF);
    EXPECT_NE(r.cx, 0xFFFF);
    EXPECT_EQ(r.bh(), 0);  // colour
    EXPECT_EQ(r.bl(), 3);  // 256K
    Int(0x10, 0x0007);
    EXPECT_EQ(Int(0x10, 0x1200, 0x0010, 0xFFFF).bh(), 1);
  }
}

TEST_F(VideoTest, DisplayCombinationOnlyOnVga) {
  Regs r = Int(0x10, 0x1A00);
  EXPECT_EQ(r.al(), 0x1A);
  EXPECT_EQ(r.bl(), 0x08);
  Boot(VideoAdapter::kEga);
  EXPECT_EQ(Int(0x10, 0x1A00).al(), 0x00);
}

TEST_F(VideoTest, CursorPositionsAndTypeArePerPage) {
  Int(0x10, 0x0200, 0x0000, 0, 0x0A05);  // page 0: row 10, column 5
  Int(0x10, 0x0200, 0x0200, 0, 0x0102);  // page 2
  EXPECT_EQ(Bda(0x50), 5);
  EXPECT_EQ(Bda(0x51), 10);
  EXPECT_EQ(BdaW(0x54), 0x0102);
  EXPECT_EQ(Int(0x10, 0x0300, 0x0000).dx, 0x0A05);
  EXPECT_EQ(Int(0x10, 0x0300, 0x0200).dx, 0x0102);
  Int(0x10, 0x0100, 0, 0x2000);  // hidden
  EXPECT_EQ(BdaW(0x60), 0x2000);
  EXPECT_EQ(Int(0x10, 0x0300).cx, 0x2000);
  // The hardware cursor of the active page.
  OutPort(0x3D4, 0x0E);
  uint16_t hw = uint16_t(InPort(0x3D5) << 8);
  OutPort(0x3D4, 0x0F);
  hw |= InPort(0x3D5);
  EXPECT_EQ(hw, 10 * 80 + 5);
  Int(0x10, 0x0501);
  EXPECT_EQ(Bda(0x62), 1);
  EXPECT_EQ(BdaW(0x4E), 0x1000);
}

TEST_F(VideoTest, WriteAndReadCharacterAndAttribute) {
  Int(0x10, 0x0200, 0, 0, 0x0203);
  Int(0x10, 0x0941, 0x001E, 3);  // 'A' in 1Eh three times
  EXPECT_EQ(Cell(0xB800, 2, 3), 0x1E41);
  EXPECT_EQ(Cell(0xB800, 2, 5), 0x1E41);
  EXPECT_EQ(Cell(0xB800, 2, 6), 0x0720);
  EXPECT_EQ(Int(0x10, 0x0300).dx, 0x0203);  // the cursor stays
  Int(0x10, 0x0A42, 0x0000, 1);             // 'B', attribute kept
  EXPECT_EQ(Cell(0xB800, 2, 3), 0x1E42);
  EXPECT_EQ(Int(0x10, 0x0800).ax, 0x1E42);
  // Page 1 is a different place in memory.
  Int(0x10, 0x0943, 0x0170, 1);
  EXPECT_EQ(Cell(0xB800 + 0x100, 0, 0), 0x7043);
}

TEST_F(VideoTest, ScrollWindowUpAndDown) {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      *MemoryAt(Linear(0xB800, uint16_t((row * 80 + col) * 2))) = uint8_t('a' + row);
    }
  }
  Int(0x10, 0x0601, 0x4F00, 0x0205, 0x0409);  // rows 2-4, columns 5-9, one line up
  EXPECT_EQ(Cell(0xB800, 2, 5) & 0xFF, 'd');
  EXPECT_EQ(Cell(0xB800, 3, 9) & 0xFF, 'e');
  EXPECT_EQ(Cell(0xB800, 4, 5), 0x4F20);
  EXPECT_EQ(Cell(0xB800, 2, 4) & 0xFF, 'c');   // left of the window
  EXPECT_EQ(Cell(0xB800, 2, 10) & 0xFF, 'c');  // right of it
  EXPECT_EQ(Cell(0xB800, 5, 5) & 0xFF, 'f');   // below it
  Int(0x10, 0x0702, 0x1700, 0x0000, 0x1850);   // whole screen two down, right edge clamped
  EXPECT_EQ(Cell(0xB800, 0, 0), 0x1720);
  EXPECT_EQ(Cell(0xB800, 1, 79), 0x1720);
  EXPECT_EQ(Cell(0xB800, 2, 0) & 0xFF, 'a');
  Int(0x10, 0x0600, 0x0700, 0x0000, 0x184F);  // AL 0 clears
  EXPECT_EQ(Cell(0xB800, 12, 40), 0x0720);
}

TEST_F(VideoTest, TeletypeWrapsAndScrollsTheScreen) {
  Int(0x10, 0x0200, 0, 0, 0x184E);  // row 24, column 78
  Int(0x10, 0x0E58);
  Int(0x10, 0x0E59);
  EXPECT_EQ(Cell(0xB800, 23, 78) & 0xFF, 'X');  // scrolled up one row
  EXPECT_EQ(Cell(0xB800, 23, 79) & 0xFF, 'Y');
  EXPECT_EQ(Int(0x10, 0x0300).dx, 0x1800);
  Int(0x10, 0x0E0D);
  Int(0x10, 0x0E41);
  Int(0x10, 0x0E08);
  EXPECT_EQ(Int(0x10, 0x0300).dx, 0x1800);
}

}  // namespace
}  // namespace pc
