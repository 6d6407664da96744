#include "shell/mcb_chain.h"

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

namespace {

constexpr uint8_t kDosListOfLists = 0x52;
constexpr uint16_t kMcbOwner = 1;
constexpr uint16_t kMcbSize = 3;
// The first control block's segment is the word before the list.
constexpr uint16_t kFirstMcbBefore = 2;

}  // namespace

uint8_t McbType(uint16_t mcb) { return pc::PeekByte(mcb, 0); }
uint16_t McbOwner(uint16_t mcb) { return pc::PeekWord(mcb, kMcbOwner); }
uint16_t McbSize(uint16_t mcb) { return pc::PeekWord(mcb, kMcbSize); }

uint16_t FirstMcb(uint16_t fallback) {
  pc::Regs r;
  r.set_ah(kDosListOfLists);
  pc::MsDos(r);
  uint16_t first = pc::PeekWord(r.es, uint16_t(r.bx - kFirstMcbBefore));
  return McbType(first) == kMcbMiddle ? first : fallback;
}

bool IsExtraBlock(uint16_t mcb, uint16_t psp, uint16_t ownMcb, uint16_t keptEnvironmentMcb) {
  return McbOwner(mcb) == psp && mcb != ownMcb && mcb != keptEnvironmentMcb;
}
