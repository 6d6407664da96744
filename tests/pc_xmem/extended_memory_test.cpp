#include "pc/xmem/extended_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/pc_xmem/memory_machine.h"

namespace pc {
namespace {

// Where the tests keep their move record and their data in conventional
// memory (well inside DOS's free memory, which the tests do not allocate).
constexpr uint16_t kRecordSegment = 0x5000;
constexpr uint16_t kDataSegment = 0x6000;
constexpr uint16_t kBackSegment = 0x7000;

struct Move {
  uint32_t length;
  uint16_t sourceHandle;
  uint32_t sourceOffset;
  uint16_t destHandle;
  uint32_t destOffset;
};

constexpr uint32_t RealMode(uint16_t segment, uint16_t offset) {
  return uint32_t(segment) << 16 | offset;
}

class ExtendedMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { BootWithMemory(0, 1024); }

  uint16_t Allocate(uint16_t kb) {
    Regs r = Xms(0x09, kb);
    EXPECT_EQ(r.ax, 0x0001);
    return r.dx;
  }
  // The move record as the data sheet lays it out, then function 0Bh.
  Regs DoMove(const Move& m) {
    PokeDword(kRecordSegment, 0x00, m.length);
    PokeWord(kRecordSegment, 0x04, m.sourceHandle);
    PokeDword(kRecordSegment, 0x06, m.sourceOffset);
    PokeWord(kRecordSegment, 0x0A, m.destHandle);
    PokeDword(kRecordSegment, 0x0C, m.destOffset);
    return Xms(0x0B, 0, kRecordSegment, 0);
  }
  void MoveOk(const Move& m) {
    Regs r = DoMove(m);
    EXPECT_EQ(r.ax, 0x0001) << "error " << std::hex << int(r.bl());
  }
};

TEST_F(ExtendedMemoryTest, FoundThroughTheMultiplexInterrupt) {
  Regs check;
  check.ax = 0x4300;
  CallInterrupt(0x2F, check);
  EXPECT_EQ(check.al(), 0x80);
  FarPtr entry = XmsEntry();
  EXPECT_FALSE(entry.IsNull());
  EXPECT_TRUE(IsNative(entry));
  Regs version = Xms(0x00);
  EXPECT_EQ(version.ax, 0x0200);
  EXPECT_EQ(version.dx, 0x0000);  // no high memory area
  Regs free = Xms(0x08);
  EXPECT_EQ(free.ax, 1024);  // largest free block, KB
  EXPECT_EQ(free.dx, 1024);  // all free, KB
  EXPECT_EQ(free.bl(), 0x00);
}

TEST_F(ExtendedMemoryTest, NoDriverWithoutTheSetting) {
  BootWithMemory(0, 0);
  Regs check;
  check.ax = 0x4300;
  CallInterrupt(0x2F, check);
  EXPECT_NE(check.al(), 0x80);
}

// What is not ours goes on to the handler int 2Fh had before.
TEST_F(ExtendedMemoryTest, OtherMultiplexCallsPassOn) {
  ResetMachine();
  std::vector<uint16_t> passed;
  SetVector(0x2F, AllocateNativeStub([&](Regs& r) { passed.push_back(r.ax); }));
  InstallExtendedMemory(64);
  InstallExtendedMemory(64);  // again: still one link in the chain
  for (uint16_t ax : {0x4300, 0x4310, 0x4301, 0x1680, 0xDB01}) {
    Regs r;
    r.ax = ax;
    CallInterrupt(0x2F, r);
  }
  EXPECT_EQ(passed, (std::vector<uint16_t>{0x4301, 0x1680, 0xDB01}));
}

TEST_F(ExtendedMemoryTest, TheBiosIdleCallStillAnswersOnABootedMachine) {
  Regs r;
  r.ax = 0x1680;
  CallInterrupt(0x2F, r);
  EXPECT_EQ(r.al(), 0x00);
}

TEST_F(ExtendedMemoryTest, AllocateQueryFree) {
  uint16_t a = Allocate(100);
  Regs info = Xms(0x0E, a);
  EXPECT_EQ(info.ax, 0x0001);
  EXPECT_EQ(info.dx, 100);
  EXPECT_EQ(info.bh(), 0);  // not locked
  uint8_t freeHandles = info.bl();
  uint16_t b = Allocate(924);
  EXPECT_NE(a, b);
  EXPECT_EQ(Xms(0x0E, b).bl(), freeHandles - 1);
  Regs none = Xms(0x08);
  EXPECT_EQ(none.ax, 0);
  EXPECT_EQ(none.dx, 0);
  EXPECT_EQ(none.bl(), 0xA0);
  Regs tooMuch = Xms(0x09, 1);
  EXPECT_EQ(tooMuch.ax, 0x0000);
  EXPECT_EQ(tooMuch.bl(), 0xA0);
  EXPECT_EQ(Xms(0x0A, a).ax, 0x0001);
  Regs back = Xms(0x08);
  EXPECT_EQ(back.ax, 100);
  EXPECT_EQ(back.dx, 100);
  Regs again = Xms(0x0A, a);  // freed twice
  EXPECT_EQ(again.ax, 0x0000);
  EXPECT_EQ(again.bl(), 0xA2);
  EXPECT_EQ(Xms(0x0E, a).bl(), 0xA2);
  EXPECT_EQ(Xms(0x0A, b).ax, 0x0001);
  EXPECT_EQ(Xms(0x08).dx, 1024);
}

TEST_F(ExtendedMemoryTest, MovesBothWaysAndBetweenHandles) {
  const uint32_t size = 40000;  // more than one of the driver's pieces
  uint16_t a = Allocate(64), b = Allocate(64);
  std::vector<uint8_t> data = Pattern(size, 9);
  CopyToMemory(kDataSegment, 0x0010, data.data(), size);
  MoveOk({size, 0, RealMode(kDataSegment, 0x0010), a, 1000});
  MoveOk({size, a, 1000, b, 20000});
  MoveOk({size, b, 20000, 0, RealMode(kBackSegment, 0x0002)});
  EXPECT_EQ(Bytes(kBackSegment, 0x0002, size), data);
  // Bytes a handle was never given read as zeros.
  MoveOk({16, b, 0, 0, RealMode(kBackSegment, 0)});
  EXPECT_EQ(Bytes(kBackSegment, 0, 16), std::vector<uint8_t>(16, 0));
  // Conventional memory to conventional memory.
  MoveOk({size, 0, RealMode(kDataSegment, 0x0010), 0, RealMode(0x8000, 0)});
  EXPECT_EQ(Bytes(0x8000, 0, size), data);
  // A block's last byte is within reach, one past it is not.
  MoveOk({2, 0, RealMode(kDataSegment, 0x0010), a, 64 * 1024 - 2});
  EXPECT_EQ(DoMove({2, 0, RealMode(kDataSegment, 0x0010), a, 64 * 1024 - 1}).bl(), 0xA6);
}

TEST_F(ExtendedMemoryTest, AnOverlappingMoveWithinAHandleComesOutWhole) {
  const uint32_t size = 50000;
  uint16_t a = Allocate(128);
  std::vector<uint8_t> data = Pattern(size, 5);
  CopyToMemory(kDataSegment, 0, data.data(), size);
  MoveOk({size, 0, RealMode(kDataSegment, 0), a, 0});
  MoveOk({size, a, 0, a, 3000});  // upward, overlapping
  MoveOk({size, a, 3000, 0, RealMode(kBackSegment, 0)});
  EXPECT_EQ(Bytes(kBackSegment, 0, size), data);
  MoveOk({size, a, 3000, a, 1000});  // downward, overlapping
  MoveOk({size, a, 1000, 0, RealMode(kBackSegment, 0)});
  EXPECT_EQ(Bytes(kBackSegment, 0, size), data);
}

struct MoveErrorCase {
  const char* what;
  Move move;  // handles: 1 stands for the allocated one, 0x77 for none
  uint8_t error;
};

TEST_F(ExtendedMemoryTest, MoveErrorsInBl) {
  uint16_t a = Allocate(4);  // 4096 bytes
  std::vector<uint8_t> before = Bytes(kBackSegment, 0, 64);
  const MoveErrorCase cases[] = {
      {"odd length", {3, 0, RealMode(kDataSegment, 0), 1, 0}, 0xA7},
      {"no such source handle", {2, 0x77, 0, 0, RealMode(kBackSegment, 0)}, 0xA3},
      {"no such destination handle", {2, 0, RealMode(kDataSegment, 0), 0x77, 0}, 0xA5},
      {"source past its block", {2, 1, 4095, 0, RealMode(kBackSegment, 0)}, 0xA4},
      {"source offset far past", {2, 1, 0x80000000, 0, RealMode(kBackSegment, 0)}, 0xA4},
      {"destination past its block", {4096, 0, RealMode(kDataSegment, 0), 1, 2}, 0xA6},
      {"source past the first megabyte", {32, 0, RealMode(0xFFFF, 0xFFF0), 1, 0}, 0xA4},
      {"destination past the first megabyte", {32, 1, 0, 0, RealMode(0xFFFF, 0xFFF0)}, 0xA6},
  };
  for (MoveErrorCase c : cases) {
    SCOPED_TRACE(c.what);
    for (uint16_t* handle : {&c.move.sourceHandle, &c.move.destHandle}) {
      if (*handle == 1) *handle = a;
    }
    Regs r = DoMove(c.move);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.bl(), c.error);
  }
  EXPECT_EQ(Bytes(kBackSegment, 0, 64), before);  // no failed move wrote
}

TEST_F(ExtendedMemoryTest, OtherErrorsInBl) {
  const struct {
    const char* what;
    uint8_t function;
    uint16_t dx;
    uint8_t error;
  } cases[] = {
      {"free no such handle", 0x0A, 0x77, 0xA2},
      {"free handle 0", 0x0A, 0, 0xA2},
      {"information on no such handle", 0x0E, 0x77, 0xA2},
      {"more than there is", 0x09, 1025, 0xA0},
      {"the high memory area", 0x01, 0xFFFF, 0x90},
      {"upper memory", 0x10, 0xFFFF, 0xB1},
      {"a function not served", 0x20, 0, 0x80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Regs r = Xms(c.function, c.dx);
    EXPECT_EQ(r.ax, 0x0000);
    EXPECT_EQ(r.bl(), c.error);
  }
  EXPECT_EQ(Xms(0x08).dx, 1024);
}

TEST_F(ExtendedMemoryTest, HandlesRunOut) {
  int given = 0;
  while (given < 1000 && Xms(0x09, 0).ax == 0x0001) ++given;
  EXPECT_GT(given, 0);
  EXPECT_LT(given, 1000);
  Regs r = Xms(0x09, 0);
  EXPECT_EQ(r.ax, 0x0000);
  EXPECT_EQ(r.bl(), 0xA1);
}

}  // namespace
}  // namespace pc
