#include "pc/runtime/transfer_area.h"

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/runtime/program_psp.h"

namespace pc {

namespace {

constexpr uint8_t kDosAllocate = 0x48;
constexpr uint8_t kDosFree = 0x49;
constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint16_t kMcbSizeOffset = 3;

}  // namespace

TransferArea::TransferArea() {
  uint16_t psp = ProgramPsp();
  if (psp != 0) {
    // The memory control block in front of the PSP gives the block's size.
    uint16_t blockParagraphs = PeekWord(uint16_t(psp - 1), kMcbSizeOffset);
    if (blockParagraphs >= kTransferAreaEnd) {
      segment_ = uint16_t(psp + kPspParagraphs);
      return;
    }
  }
  Regs regs;
  regs.ax = uint16_t(kDosAllocate << 8);
  regs.bx = kTransferAreaParagraphs;
  regs.set_carry(true);  // stays set on a machine without DOS
  MsDos(regs);
  if (regs.carry()) return;
  segment_ = regs.ax;
  ownBlock_ = true;
}

TransferArea::~TransferArea() noexcept(false) {
  if (!ownBlock_) return;
  Regs regs;
  regs.ax = uint16_t(kDosFree << 8);
  regs.es = segment_;
  MsDos(regs);
}

}  // namespace pc
