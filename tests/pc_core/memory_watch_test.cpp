// Watched memory: the owner of a range hears of each read of it before the
// read, typed reads as looks and block copies as copies; writes and raw
// access go by.
#include <gtest/gtest.h>

#include <vector>

#include "pc/core/machine.h"
#include "pc/core/memory.h"

namespace pc {
namespace {

std::vector<MemoryRead> g_reads;
void Heard(MemoryRead kind) { g_reads.push_back(kind); }

TEST(MemoryWatch, EveryReadTouchingTheRangeIsHeardFirst) {
  ResetMachine();
  constexpr uint16_t kSegment = 0x0100;  // linear 1000h..100Fh watched
  WatchReads(Linear(kSegment, 0), 0x10, Heard);
  struct Case {
    const char* name;
    void (*read)();
    std::vector<MemoryRead> heard;
  } cases[] = {
      {"byte inside", [] { PeekByte(kSegment, 0x05); }, {MemoryRead::kTyped}},
      {"byte just past", [] { PeekByte(kSegment, 0x10); }, {}},
      {"byte just before", [] { PeekByte(0x00FF, 0x0F); }, {}},
      {"word into the start", [] { PeekWord(0x00FF, 0x0F); }, {MemoryRead::kTyped}},
      {"dword out of the end", [] { PeekDword(kSegment, 0x0E); }, {MemoryRead::kTyped}},
      {"same place by another segment", [] { PeekByte(0x00F0, 0x0100); }, {MemoryRead::kTyped}},
      {"copy across",
       [] {
         uint8_t buffer[0x20];
         CopyFromMemory(0x00FF, 0, buffer, sizeof buffer);
       },
       {MemoryRead::kCopy}},
      {"writes",
       [] {
         PokeByte(kSegment, 0, 1);
         PokeDword(kSegment, 4, 2);
         uint8_t b = 3;
         CopyToMemory(kSegment, 8, &b, 1);
       },
       {}},
      {"raw access", [] { (void)*MemoryAt(Linear(kSegment, 0)); }, {}},
  };
  for (const Case& c : cases) {
    g_reads.clear();
    c.read();
    EXPECT_EQ(g_reads, c.heard) << c.name;
  }
}

TEST(MemoryWatch, ANewMachineHasNoWatches) {
  ResetMachine();
  WatchReads(0x400, 0x100, Heard);
  ResetMachine();
  g_reads.clear();
  PeekByte(0x40, 0x6C);
  EXPECT_TRUE(g_reads.empty());
}

}  // namespace
}  // namespace pc
