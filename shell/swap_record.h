// The records a swapping run keeps: the swap record and the block
// descriptors, in the door's data while it swaps out, and laid into the
// resident part (and the swap image) byte for byte.
#pragma once
#include <cstdint>

#include "base/pstring.h"
#include "pc/core/memory.h"

// Swap methods, and the modes that swap nothing.
constexpr int8_t kMethodEms = 1;
constexpr int8_t kMethodXms = 2;
constexpr int8_t kMethodFile = 4;
constexpr int8_t kMethodPlainSpawn = 0;
constexpr int8_t kMethodExecAndEnd = -1;

struct SwapRecord {
  pc::FarPtr xmsEntry{};
  uint16_t firstExtraMcb = 0;
  uint16_t ownMcb = 0;
  uint16_t environmentMcb = 0;
  uint16_t keptEnvironmentMcb = 0;
  uint16_t pageFrame = 0;
  uint16_t handle = 0;
  uint16_t extraCount = 0;
  int8_t method = 0;
  FixedString<80> swapPath;
};

struct BlockDescriptor {
  uint16_t mcb = 0;
  uint16_t size = 0;        // as in the control block
  uint16_t offset = 0;      // of the first swapped byte, from the control block
  uint16_t paragraphs = 0;  // swapped
  uint16_t following = 0;   // blocks that still follow
};

void StoreSwapRecord(uint16_t segment, uint16_t offset, const SwapRecord& record);
SwapRecord LoadSwapRecord(uint16_t segment, uint16_t offset);
void StoreDescriptor(uint16_t segment, uint16_t offset, const BlockDescriptor& descriptor);
BlockDescriptor LoadDescriptor(uint16_t segment, uint16_t offset);
