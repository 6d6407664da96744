#include "pc/runtime/transfer_area.h"

#include <memory>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/runtime/program_psp.h"

namespace pc {

namespace {

constexpr uint8_t kDosAllocate = 0x48;
constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint16_t kMcbSizeOffset = 3;

// A block DOS gave the runtime when the program's own had no room.
struct OwnTransferBlock : MachinePart {
  uint16_t segment = 0;
};

uint16_t AllocateOwnBlock() {
  OwnTransferBlock* own = FindMachinePart<OwnTransferBlock>();
  if (own == nullptr) own = &InstallMachinePart(std::make_unique<OwnTransferBlock>());
  if (own->segment != 0) return own->segment;
  Regs regs;
  regs.ax = uint16_t(kDosAllocate << 8);
  regs.bx = kTransferAreaParagraphs;
  regs.set_carry(true);  // stays set on a machine without DOS
  MsDos(regs);
  if (!regs.carry()) own->segment = regs.ax;
  return own->segment;
}

}  // namespace

uint16_t TransferSegment() {
  uint16_t psp = ProgramPsp();
  if (psp != 0) {
    // The memory control block in front of the PSP gives the block's size.
    uint16_t blockParagraphs = PeekWord(uint16_t(psp - 1), kMcbSizeOffset);
    if (blockParagraphs >= kTransferAreaEnd) return uint16_t(psp + kPspParagraphs);
  }
  return AllocateOwnBlock();
}

}  // namespace pc
