/*
 * Allocates, resizes and frees blocks by walking and editing the chain of control blocks in the
 * machine's own memory, with no copy kept outside it. ResetArena must lay down the first block
 * before the chain can be walked. Freeing just clears a block's owner; neighbouring free blocks
 * are joined later, when an allocation or a resize comes upon them. Every walk follows the sizes
 * stored in the blocks, so each change to a size has to leave the next address right.
 */
#include "pc/dos/arena.h"

#include <algorithm>

#include "pc/core/memory.h"
#include "pc/dos/dos_state.h"

namespace pc {

namespace {

// The walks test this before using a block's fields, so a chain whose type bytes were overwritten
// ends the walk there.
bool IsMcb(uint16_t mcb) {
  uint8_t type = PeekByte(mcb, kMcbType);
  return type == kMcbMiddle || type == kMcbLast;
}
bool IsLast(uint16_t mcb) { return PeekByte(mcb, kMcbType) == kMcbLast; }
uint16_t SizeOf(uint16_t mcb) { return PeekWord(mcb, kMcbSize); }
uint16_t OwnerOf(uint16_t mcb) { return PeekWord(mcb, kMcbOwner); }
// The extra 1 is the control block's own paragraph: a block at 0x1000 of size 0x10 is followed by
// one at 0x1011.
uint16_t NextOf(uint16_t mcb) { return uint16_t(mcb + SizeOf(mcb) + 1); }

void WriteMcb(uint16_t mcb, uint8_t type, uint16_t owner, uint16_t size) {
  PokeByte(mcb, kMcbType, type);
  PokeWord(mcb, kMcbOwner, owner);
  PokeWord(mcb, kMcbSize, size);
  // The reserved bytes and the name start empty.
  for (uint16_t i = kMcbReserved; i < kMcbName + kMcbNameLength; ++i) PokeByte(mcb, i, 0);
}

// Joins the free blocks that follow a free block into it.
void MergeFreeAfter(uint16_t mcb) {
  while (!IsLast(mcb)) {
    uint16_t next = NextOf(mcb);
    if (!IsMcb(next) || OwnerOf(next) != kFreeOwner) return;
    // The absorbed control block's paragraph becomes usable memory, hence the added 1. Taking over
    // its type as well lets this block become the last one when the absorbed block was.
    PokeWord(mcb, kMcbSize, uint16_t(SizeOf(mcb) + SizeOf(next) + 1));
    PokeByte(mcb, kMcbType, PeekByte(next, kMcbType));
  }
}

// Cuts a block to size, the rest (if any) becoming a free block after it.
void Split(uint16_t mcb, uint16_t size) {
  uint16_t total = SizeOf(mcb);
  if (total <= size) return;
  uint16_t rest = uint16_t(mcb + 1 + size);
  // The rest gives up one paragraph for its control block: 100 cut to 40 leaves 59. A surplus of
  // one paragraph leaves a free block of size 0. The old type must be copied to the rest before
  // this block is marked as a middle one, or the chain would lose its end.
  WriteMcb(rest, PeekByte(mcb, kMcbType), kFreeOwner, uint16_t(total - size - 1));
  PokeByte(mcb, kMcbType, kMcbMiddle);
  PokeWord(mcb, kMcbSize, size);
  MergeFreeAfter(rest);
}

// The control block of a block's memory, if it is one in the chain.
bool FindMcb(uint16_t segment, uint16_t* found) {
  uint16_t mcb = kFirstMcbSegment;
  while (IsMcb(mcb)) {
    if (uint16_t(mcb + 1) == segment) {
      *found = mcb;
      return true;
    }
    if (IsLast(mcb)) return false;
    mcb = NextOf(mcb);
  }
  return false;
}

}  // namespace

void ResetArena() {
  WriteMcb(kFirstMcbSegment, kMcbLast, kFreeOwner,
           uint16_t(kTopOfConventionalMemory - kFirstMcbSegment - 1));
}

uint16_t AllocateBlock(uint16_t paragraphs, uint16_t owner, uint16_t* largest) {
  *largest = 0;
  uint16_t mcb = kFirstMcbSegment;
  while (IsMcb(mcb)) {
    if (OwnerOf(mcb) == kFreeOwner) {
      // Joining before the size test lets several adjacent freed blocks satisfy one request, and
      // makes the sizes gathered in *largest those of whole free runs.
      MergeFreeAfter(mcb);
      if (SizeOf(mcb) >= paragraphs) {
        Split(mcb, paragraphs);
        // The owner is set after the split, which leaves it alone. On success *largest may still
        // hold the size of a smaller free block passed on the way.
        PokeWord(mcb, kMcbOwner, owner);
        return uint16_t(mcb + 1);
      }
      *largest = std::max(*largest, SizeOf(mcb));
    }
    if (IsLast(mcb)) break;
    mcb = NextOf(mcb);
  }
  return 0;
}

DosError FreeBlock(uint16_t segment) {
  uint16_t mcb = 0;
  if (!FindMcb(segment, &mcb)) return kErrInvalidBlock;
  // The contents and size stay; the block is not joined to its neighbours yet.
  PokeWord(mcb, kMcbOwner, kFreeOwner);
  return kErrNone;
}

DosError ResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
  uint16_t mcb = 0;
  if (!FindMcb(segment, &mcb)) return kErrInvalidBlock;
  if (paragraphs <= SizeOf(mcb)) {
    Split(mcb, paragraphs);
    return kErrNone;
  }
  uint16_t available = SizeOf(mcb);
  if (!IsLast(mcb)) {
    uint16_t next = NextOf(mcb);
    if (IsMcb(next) && OwnerOf(next) == kFreeOwner) {
      MergeFreeAfter(next);
      // With 20 paragraphs here and 30 free after it, 20 + 30 + 1 = 51 are available, as the
      // control block between them goes too.
      available = uint16_t(available + SizeOf(next) + 1);
      if (available >= paragraphs) {
        // Takes in the whole free run first, then gives back the surplus through Split. If the run
        // is too small, this block keeps its size and owner.
        PokeWord(mcb, kMcbSize, available);
        PokeByte(mcb, kMcbType, PeekByte(next, kMcbType));
        Split(mcb, paragraphs);
        return kErrNone;
      }
    }
  }
  *largest = available;
  return kErrNotEnoughMemory;
}

void FreeBlocksOwnedBy(uint16_t psp) {
  uint16_t mcb = kFirstMcbSegment;
  while (IsMcb(mcb)) {
    if (OwnerOf(mcb) == psp) PokeWord(mcb, kMcbOwner, kFreeOwner);
    if (IsLast(mcb)) return;
    mcb = NextOf(mcb);
  }
}

void SetBlockOwner(uint16_t segment, uint16_t owner) {
  // The control block is taken to be just below segment without a search of the chain, so segment
  // must be a block's memory.
  PokeWord(uint16_t(segment - 1), kMcbOwner, owner);
}

void SetBlockName(uint16_t segment, std::string_view name) {
  uint16_t mcb = uint16_t(segment - 1);
  for (uint16_t i = 0; i < kMcbNameLength; ++i) {
    PokeByte(mcb, uint16_t(kMcbName + i), i < name.size() ? uint8_t(name[i]) : 0);
  }
}

}  // namespace pc
