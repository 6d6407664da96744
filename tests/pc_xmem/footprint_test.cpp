// Expanded and extended memory cost the host nothing until a program writes
// to them: a visit's peak memory stays what it was without them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/pc_xmem/memory_machine.h"

namespace pc {
namespace {

// The process's resident set, in KB, from /proc/self/status.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Far below the 96 MB the two would hold if they were taken at once, far
// above what the driver's own records and the allocator's noise come to.
constexpr long kAllowedGrowthKb = 16 * 1024;

TEST(MemoryFootprint, LargeMemoriesAllocatedWholeTakeNoHostMemoryUntilWritten) {
  BootWithMemory(1024, 1024);  // the machine itself, counted before
  long before = ResidentKb();
  ASSERT_GT(before, 0);
  BootWithMemory(32768, 65535);
  Regs xms = Xms(0x09, 65535);
  ASSERT_EQ(xms.ax, 0x0001);
  Regs ems = Ems(0x43, 0, 2048);
  ASSERT_EQ(ems.ah(), 0x00);
  // Mapping and unmapping every page moves only zeros.
  for (uint16_t page = 0; page < 2048; ++page) {
    ASSERT_EQ(Ems(0x44, uint8_t(page % 4), page, ems.dx).ah(), 0x00);
  }
  for (uint8_t physical = 0; physical < 4; ++physical) {
    ASSERT_EQ(Ems(0x44, physical, 0xFFFF, ems.dx).ah(), 0x00);
  }
  // A move out of the whole block into it again, zeros too.
  PokeDword(0x5000, 0x00, 65535u * 1024);
  PokeWord(0x5000, 0x04, xms.dx);
  PokeDword(0x5000, 0x06, 0);
  PokeWord(0x5000, 0x0A, xms.dx);
  PokeDword(0x5000, 0x0C, 0);
  ASSERT_EQ(Xms(0x0B, 0, 0x5000, 0).ax, 0x0001);
  long after = ResidentKb();
  EXPECT_LT(after - before, kAllowedGrowthKb) << before << " KB before, " << after << " after";
}

}  // namespace
}  // namespace pc
