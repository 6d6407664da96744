// Setting the handle count (67h): a table of more than 20 handles lives in a
// memory block of the program's own; 20 or fewer go back into the PSP.
#include <algorithm>
#include <vector>

#include "pc/core/memory.h"
#include "pc/dos/arena.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/handles.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint16_t kParagraphBytes = 16;

}  // namespace

void DosSetHandleCount(Regs& regs) {
  uint16_t psp = Dos().currentPsp;
  if (psp == 0) return FailCall(regs, kErrInvalidHandle);
  uint16_t wanted = regs.bx;
  FarPtr table = PeekFarPtr(psp, kPspHandleTable);
  uint16_t count = PeekWord(psp, kPspHandleCount);
  std::vector<uint8_t> entries(count);
  for (uint16_t h = 0; h < count; ++h) {
    entries[h] = PeekByte(table.segment, uint16_t(table.offset + h));
  }
  // Handles still open above the new count would be lost.
  for (uint16_t h = wanted; h < count; ++h) {
    if (entries[h] != kFreeHandle) return FailCall(regs, kErrTooManyOpenFiles);
  }
  wanted = std::max(wanted, kOwnHandleTableSize);
  FarPtr target{psp, kPspOwnHandleTable};
  if (wanted > kOwnHandleTableSize) {
    uint16_t largest = 0;
    uint16_t paragraphs = uint16_t((wanted + kParagraphBytes - 1) / kParagraphBytes);
    uint16_t block = AllocateBlock(paragraphs, psp, &largest);
    if (block == 0) return FailCall(regs, kErrNotEnoughMemory);
    target = FarPtr{block, 0};
  }
  for (uint16_t h = 0; h < wanted; ++h) {
    PokeByte(target.segment, uint16_t(target.offset + h), h < count ? entries[h] : kFreeHandle);
  }
  auto& blocks = Dos().handleTableBlocks;
  auto old = blocks.find(psp);
  if (old != blocks.end() && table == FarPtr{old->second, 0}) FreeBlock(old->second);
  if (target.segment == psp)
    blocks.erase(psp);
  else
    blocks[psp] = target.segment;
  PokeFarPtr(psp, kPspHandleTable, target);
  PokeWord(psp, kPspHandleCount, wanted);
  SucceedCall(regs);
}

}  // namespace pc
