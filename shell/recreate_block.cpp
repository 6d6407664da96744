#include "shell/recreate_block.h"

#include "pc/core/memory.h"
#include "shell/mcb_chain.h"

namespace {

constexpr uint16_t kMcbOwner = 1;
constexpr uint16_t kMcbSize = 3;
constexpr uint16_t kFreeOwner = 0;
constexpr uint16_t kMcbReserved = 5;
constexpr uint16_t kMcbBytes = 16;

void MakeMcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t size) {
  pc::PokeByte(mcb, 0, type);
  pc::PokeWord(mcb, kMcbOwner, owner);
  pc::PokeWord(mcb, kMcbSize, size);
  // A free block carries no name: what lay there before is cleared.
  for (uint16_t i = kMcbReserved; i < kMcbBytes; ++i) pc::PokeByte(mcb, i, 0);
}

bool IsValidMark(uint8_t type) { return type == kMcbMiddle || type == kMcbLast; }

}  // namespace

bool RecreateBlock(uint16_t firstMcb, const BlockDescriptor& block) {
  const uint16_t at = block.mcb;
  uint16_t mcb = firstMcb;
  // Find the block whose span (control block and memory) holds the place.
  for (;;) {
    if (!IsValidMark(McbType(mcb)) || mcb > at) return false;
    if (uint32_t(at) <= uint32_t(mcb) + McbSize(mcb)) break;
    if (McbType(mcb) == kMcbLast) return false;
    mcb = NextMcb(mcb);
  }
  if (McbOwner(mcb) != kFreeOwner) return false;
  if (mcb < at) {
    uint16_t before = uint16_t(at - mcb - 1);
    MakeMcb(at, McbType(mcb), kFreeOwner, uint16_t(McbSize(mcb) - before - 1));
    MakeMcb(mcb, kMcbMiddle, kFreeOwner, before);
  }
  while (McbSize(at) < block.size) {
    if (McbType(at) != kMcbMiddle) return false;
    uint16_t next = NextMcb(at);
    if (!IsValidMark(McbType(next)) || McbOwner(next) != kFreeOwner) return false;
    MakeMcb(at, McbType(next), kFreeOwner, uint16_t(McbSize(at) + McbSize(next) + 1));
  }
  if (McbSize(at) > block.size) {
    uint16_t excess = uint16_t(McbSize(at) - block.size - 1);
    MakeMcb(uint16_t(at + block.size + 1), McbType(at), kFreeOwner, excess);
    MakeMcb(at, kMcbMiddle, kFreeOwner, block.size);
  }
  return true;
}
