// Conventional memory as DOS hands it out: a chain of memory control blocks
// from the first one low in memory up to A000h. Each block's paragraph
// holds "M" (another follows) or "Z" (the last) at 0, the owner's PSP at 1
// (0 = free), the size in paragraphs at 3 and, from DOS 4, the owner's name
// at 8; the block's memory starts at the next paragraph.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/dos/errors.h"

namespace pc {

constexpr uint8_t kMcbMiddle = 'M';
constexpr uint8_t kMcbLast = 'Z';
constexpr uint16_t kMcbType = 0;
constexpr uint16_t kMcbOwner = 1;
constexpr uint16_t kMcbSize = 3;
constexpr uint16_t kMcbReserved = 5;
constexpr uint16_t kMcbName = 8;
constexpr uint16_t kMcbNameLength = 8;
constexpr uint16_t kFreeOwner = 0;
constexpr uint16_t kDosOwner = 8;  // blocks DOS keeps for itself

// One free block over all of conventional memory.
void ResetArena();

// First fit. Returns the segment of the new block's memory, or 0 with the
// largest free size in *largest.
uint16_t AllocateBlock(uint16_t paragraphs, uint16_t owner, uint16_t* largest);
// segment is a block's memory, as AllocateBlock returned it.
DosError FreeBlock(uint16_t segment);
// Grows into free blocks after it or shrinks; on failure *largest is the
// size it could have.
DosError ResizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t* largest);
void FreeBlocksOwnedBy(uint16_t psp);
void SetBlockOwner(uint16_t segment, uint16_t owner);
// The name field, cut to eight characters and padded with zeros.
void SetBlockName(uint16_t segment, std::string_view name);

}  // namespace pc
