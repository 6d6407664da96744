#include <gtest/gtest.h>

#include <string>

#include "tests/pc_xmem/memory_machine.h"

namespace pc {
namespace {

constexpr uint16_t kFrame = 0xE000;
constexpr uint16_t kUnmap = 0xFFFF;
constexpr uint32_t kPage = 16384;

class ExpandedMemoryTest : public ::testing::Test {
 protected:
  // 1024 KB: 64 pages of 16 KB.
  void SetUp() override { BootWithMemory(1024, 0); }

  uint16_t Allocate(uint16_t pages) {
    Regs r = Ems(0x43, 0, pages);
    EXPECT_EQ(r.ah(), 0x00);
    return r.dx;
  }
  void Map(uint16_t handle, uint16_t logical, uint8_t physical) {
    EXPECT_EQ(Ems(0x44, physical, logical, handle).ah(), 0x00)
        << "handle " << handle << " page " << logical << " at " << int(physical);
  }
  // Offset of a physical page in the frame.
  static uint16_t At(int physical) { return uint16_t(physical * kPage); }
};

TEST_F(ExpandedMemoryTest, FoundByTheDeviceNameInTheVectorsSegment) {
  FarPtr vector = GetVector(0x67);
  std::vector<uint8_t> name = Bytes(vector.segment, 0x000A, 8);
  EXPECT_EQ(std::string(name.begin(), name.end()), "EMMXXXX0");
  EXPECT_EQ(Ems(0x40).ah(), 0x00);  // status: working
  Regs version = Ems(0x46);
  EXPECT_EQ(version.ah(), 0x00);
  EXPECT_EQ(version.al(), 0x40);
  Regs frame = Ems(0x41);
  EXPECT_EQ(frame.ah(), 0x00);
  EXPECT_EQ(frame.bx, 0xE000);
  Regs counts = Ems(0x42);
  EXPECT_EQ(counts.ah(), 0x00);
  EXPECT_EQ(counts.bx, 64);  // unallocated
  EXPECT_EQ(counts.dx, 64);  // total
}

TEST_F(ExpandedMemoryTest, NoManagerWithoutTheSetting) {
  BootWithMemory(0, 0);
  FarPtr vector = GetVector(0x67);
  std::vector<uint8_t> name = Bytes(vector.segment, 0x000A, 8);
  EXPECT_NE(std::string(name.begin(), name.end()), "EMMXXXX0");
}

TEST_F(ExpandedMemoryTest, DosArenaEndsBelowTheManagerAndItsFrame) {
  Regs r;
  r.ax = 0x5200;
  MsDos(r);
  uint16_t block = PeekWord(r.es, uint16_t(r.bx - 2));
  for (int guard = 0; guard < 1000; ++guard) {
    uint8_t type = PeekByte(block, 0);
    ASSERT_TRUE(type == 'M' || type == 'Z') << std::hex << block;
    uint16_t end = uint16_t(block + 1 + PeekWord(block, 3));
    if (type == 'Z') {
      EXPECT_LE(end, 0xA000);
      return;
    }
    block = end;
  }
  FAIL() << "no last block";
}

TEST_F(ExpandedMemoryTest, WhatIsWrittenToTheFrameStaysWithItsLogicalPage) {
  uint16_t handle = Allocate(4);
  EXPECT_EQ(Ems(0x42).bx, 60);
  EXPECT_EQ(Ems(0x4C, 0, 0, handle).bx, 4);
  std::vector<uint8_t> two = Pattern(kPage, 2), three = Pattern(kPage, 3);
  Map(handle, 2, 1);
  CopyToMemory(kFrame, At(1), two.data(), kPage);
  Map(handle, 3, 1);  // remapping physical page 1 keeps page 2's bytes
  CopyToMemory(kFrame, At(1), three.data(), kPage);
  Map(handle, 2, 3);
  EXPECT_EQ(Bytes(kFrame, At(3), kPage), two);
  // Unmapped, the frame's bytes belong to no page: scribbling there is lost.
  EXPECT_EQ(Ems(0x44, 1, kUnmap, handle).ah(), 0x00);
  std::vector<uint8_t> scribble(kPage, 0xEE);
  CopyToMemory(kFrame, At(1), scribble.data(), kPage);
  Map(handle, 3, 0);
  EXPECT_EQ(Bytes(kFrame, At(0), kPage), three);
  // Every physical page maps, and a page written at one is read at another.
  Map(handle, 0, 2);
  PokeWord(kFrame, uint16_t(At(2) + 0x3FFE), 0xBEEF);
  Map(handle, 1, 2);
  Map(handle, 0, 0);
  EXPECT_EQ(PeekWord(kFrame, uint16_t(At(0) + 0x3FFE)), 0xBEEF);
}

TEST_F(ExpandedMemoryTest, HandlesKeepTheirOwnPages) {
  uint16_t first = Allocate(1), second = Allocate(1);
  EXPECT_NE(first, second);
  Map(first, 0, 0);
  PokeDword(kFrame, 0, 0x11111111);
  Map(second, 0, 0);
  PokeDword(kFrame, 0, 0x22222222);
  Map(first, 0, 1);
  EXPECT_EQ(PeekDword(kFrame, At(1)), 0x11111111u);
  Map(second, 0, 1);
  EXPECT_EQ(PeekDword(kFrame, At(1)), 0x22222222u);
}

TEST_F(ExpandedMemoryTest, ReleaseGivesThePagesBackAndEndsTheHandle) {
  uint16_t handle = Allocate(10);
  Map(handle, 9, 0);
  EXPECT_EQ(Ems(0x45, 0, 0, handle).ah(), 0x00);
  EXPECT_EQ(Ems(0x42).bx, 64);
  EXPECT_EQ(Ems(0x44, 0, 0, handle).ah(), 0x83);
  EXPECT_EQ(Ems(0x45, 0, 0, handle).ah(), 0x83);  // released twice
  EXPECT_EQ(Ems(0x4C, 0, 0, handle).ah(), 0x83);
  // All of them can be had again.
  uint16_t all = Allocate(64);
  EXPECT_EQ(Ems(0x42).bx, 0);
  Map(all, 63, 3);
}

struct EmsErrorCase {
  const char* what;
  uint8_t function, al;
  uint16_t bx;
  bool ownHandle;  // DX the allocated handle, else 0x77 (never given)
  uint8_t status;
};

TEST_F(ExpandedMemoryTest, ErrorsInAh) {
  uint16_t handle = Allocate(60);  // 4 of 64 left
  const EmsErrorCase cases[] = {
      {"zero pages", 0x43, 0, 0, false, 0x89},
      {"more pages than the system has", 0x43, 0, 65, false, 0x87},
      {"more pages than are free", 0x43, 0, 5, false, 0x88},
      {"map with no such handle", 0x44, 0, 0, false, 0x83},
      {"unmap with no such handle", 0x44, 0, 0xFFFF, false, 0x83},
      {"physical page 4", 0x44, 4, 0, true, 0x8B},
      {"logical page past the handle's", 0x44, 0, 60, true, 0x8A},
      {"release no such handle", 0x45, 0, 0, false, 0x83},
      {"pages of no such handle", 0x4C, 0, 0, false, 0x83},
      {"undefined function", 0x3F, 0, 0, false, 0x84},
  };
  for (const EmsErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    Regs r = Ems(c.function, c.al, c.bx, c.ownHandle ? handle : 0x77);
    EXPECT_EQ(r.ah(), c.status);
  }
  EXPECT_EQ(Ems(0x42).bx, 4);  // no failed call took pages
}

TEST_F(ExpandedMemoryTest, HandlesRunOut) {
  // Handles 00h-FEh, of which 0 is the system's: 254 for programs.
  BootWithMemory(4096, 0);  // 256 pages
  for (int i = 0; i < 254; ++i) ASSERT_EQ(Ems(0x43, 0, 1).ah(), 0x00) << i;
  EXPECT_EQ(Ems(0x43, 0, 1).ah(), 0x85);
  EXPECT_EQ(Ems(0x4B).bx, 255);  // open handles, the system's included
  EXPECT_EQ(Ems(0x42).bx, 2);
}

}  // namespace
}  // namespace pc
