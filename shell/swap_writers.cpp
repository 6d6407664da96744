#include <algorithm>
#include <vector>

#include "pc/core/interrupts.h"
#include "shell/expanded_extended.h"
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

uint16_t Failed() {
  ReleaseSwapSpace();
  return kSwapWriteFailed;
}

// Copies bytes from conventional memory into the image through EMS
// physical page 0, mapping the next logical page as each one fills.
bool CopyToEms(uint16_t segment, uint16_t offset, uint32_t bytes) {
  SwapSpace& s = swapSpace;
  uint32_t done = 0;
  std::vector<uint8_t> piece;
  while (done < bytes) {
    if (!s.emsMapped || s.emsPageBytes == kEmsPageBytes) {
      if (s.emsMapped) {
        ++s.emsPage;
        s.emsPageBytes = 0;
      }
      if (!EmsMapPage0(s.record.handle, s.emsPage)) return false;
      s.emsMapped = true;
    }
    uint32_t count = std::min(bytes - done, kEmsPageBytes - s.emsPageBytes);
    piece.resize(count);
    uint32_t from = (uint32_t(segment) << 4) + offset + done;
    pc::CopyFromMemory(uint16_t(from >> 4), uint16_t(from & 0xF), piece.data(), count);
    pc::CopyToMemory(s.record.pageFrame, uint16_t(s.emsPageBytes), piece.data(), count);
    s.emsPageBytes += count;
    done += count;
  }
  return true;
}

bool CopyToXms(uint16_t segment, uint16_t offset, uint32_t bytes) {
  SwapSpace& s = swapSpace;
  PutXmsMove(s.psp, resident::kXmsMove, bytes, 0, Conventional(segment, offset), s.record.handle,
             s.xmsOffset);
  if (!XmsMove(s.record.xmsEntry, s.psp, resident::kXmsMove)) return false;
  s.xmsOffset += bytes;
  return true;
}

uint16_t BlockSegment(const BlockDescriptor& d) {
  return uint16_t(d.mcb + d.offset / kParagraphBytes);
}

}  // namespace

uint16_t WriteSwapEms(const BlockDescriptor& current, const BlockDescriptor& next) {
  if (!CopyToEms(BlockSegment(current), 0, uint32_t(current.paragraphs) * kParagraphBytes))
    return Failed();
  if (current.following > 0) {
    StoreDescriptor(swapSpace.psp, resident::kDescriptor, next);
    if (!CopyToEms(swapSpace.psp, resident::kDescriptor, resident::kDescriptorBytes))
      return Failed();
  }
  return 0;
}

uint16_t WriteSwapXms(const BlockDescriptor& current, const BlockDescriptor& next) {
  if (!CopyToXms(BlockSegment(current), 0, uint32_t(current.paragraphs) * kParagraphBytes))
    return Failed();
  if (current.following > 0) {
    StoreDescriptor(swapSpace.psp, resident::kDescriptor, next);
    if (!CopyToXms(swapSpace.psp, resident::kDescriptor, resident::kDescriptorBytes))
      return Failed();
  }
  return 0;
}

uint16_t WriteSwapBlock(const BlockDescriptor& current, const BlockDescriptor& next) {
  using Writer = uint16_t (*)(const BlockDescriptor&, const BlockDescriptor&);
  struct Entry {
    int8_t method;
    Writer write;
  };
  static constexpr Entry kWriters[] = {
      {kMethodEms, WriteSwapEms}, {kMethodXms, WriteSwapXms}, {kMethodFile, WriteSwapFile}};
  for (const Entry& e : kWriters)
    if (e.method == swapSpace.record.method) return e.write(current, next);
  return Failed();
}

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
