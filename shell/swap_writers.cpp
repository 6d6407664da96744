#include "pc/core/interrupts.h"
#include "shell/resident_layout.h"
#include "shell/swap_exec_results.h"
#include "shell/swap_space.h"

namespace {

constexpr uint8_t kDosWrite = 0x40;
constexpr uint16_t kParagraphBytes = 16;
// Pieces of 800h paragraphs (32 KB) while more than 8FFh remain.
constexpr uint16_t kPieceParagraphs = 0x800;
constexpr uint16_t kLastPieceParagraphs = 0x8FF;

bool WriteFrom(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t bytes) {
  pc::Regs r;
  r.set_ah(kDosWrite);
  r.bx = handle;
  r.cx = bytes;
  r.ds = segment;
  r.dx = offset;
  r.set_carry(true);
  pc::MsDos(r);
  return !r.carry() && r.ax == bytes;
}

}  // namespace

uint16_t WriteSwapFile(const BlockDescriptor& current, const BlockDescriptor& next) {
  const uint16_t handle = swapSpace.record.handle;
  uint16_t segment = uint16_t(current.mcb + current.offset / kParagraphBytes);
  uint16_t left = current.paragraphs;
  bool ok = true;
  while (ok && left > kLastPieceParagraphs) {
    ok = WriteFrom(handle, segment, 0, uint16_t(kPieceParagraphs * kParagraphBytes));
    segment = uint16_t(segment + kPieceParagraphs);
    left = uint16_t(left - kPieceParagraphs);
  }
  if (ok && left > 0) ok = WriteFrom(handle, segment, 0, uint16_t(left * kParagraphBytes));
  if (ok && current.following > 0) {
    // The descriptor goes out from its place in the resident part, whose
    // bytes the save area holds by now.
    StoreDescriptor(swapSpace.psp, resident::kDescriptor, next);
    ok = WriteFrom(handle, swapSpace.psp, resident::kDescriptor, resident::kDescriptorBytes);
  }
  if (ok) return 0;
  ReleaseSwapSpace();
  return kSwapWriteFailed;
}
