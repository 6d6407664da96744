#include <string>

#include "pc/core/interrupts.h"
#include "pc/runtime/transfer_area.h"
#include "shell/expanded_extended.h"
#include "shell/mcb_chain.h"
#include "shell/resident_layout.h"
#include "shell/swap_space.h"

SwapSpace swapSpace;

namespace {

constexpr uint8_t kDosCreate = 0x3C;
constexpr uint8_t kDosClose = 0x3E;
constexpr uint8_t kDosWrite = 0x40;
constexpr uint8_t kDosDelete = 0x41;
constexpr uint8_t kDosSeekFromStart = 0x42;
constexpr uint16_t kDosIsHandleRemote = 0x440A;
constexpr uint8_t kDosGetPsp = 0x62;
constexpr uint8_t kDosCreateUnique = 0x5A;
constexpr uint16_t kRemoteHandle = 0x8000;
constexpr uint16_t kNoHandle = 0xFFFF;
constexpr uint8_t kHiddenAttribute = 0x02;
constexpr uint16_t kParagraphBytes = 16;
constexpr uint16_t kNameOffset = 0;
constexpr uint16_t kByteOffset = 0x100;
// 5Ah adds a name of up to 12 characters and a NUL.
constexpr size_t kUniqueNameRoom = 13;
constexpr uint32_t kParagraphsPerKb = 64;

pc::Regs Dos(pc::Regs r) {
  r.set_carry(true);
  pc::MsDos(r);
  return r;
}

bool SeekTo(uint16_t handle, uint32_t position) {
  pc::Regs r;
  r.set_ah(kDosSeekFromStart);
  r.set_al(0);
  r.bx = handle;
  r.cx = uint16_t(position >> 16);
  r.dx = uint16_t(position);
  r = Dos(r);
  return !r.carry() && ((uint32_t(r.dx) << 16) | r.ax) == position;
}

void CloseAndDelete(uint16_t handle, const PString& path) {
  pc::TransferArea area;
  pc::Regs r;
  r.set_ah(kDosClose);
  r.bx = handle;
  if (handle != kNoHandle) Dos(r);
  if (area.segment() == 0) return;
  std::string z(path.view());
  z.push_back('\0');
  pc::CopyToMemory(area.segment(), kNameOffset, z.data(), uint32_t(z.size()));
  r = pc::Regs();
  r.set_ah(kDosDelete);
  r.ds = area.segment();
  r.dx = kNameOffset;
  Dos(r);
}

bool TryFile(uint16_t mode, const PString& path) {
  if ((mode & kSwapUniqueName) && path.size() + kUniqueNameRoom > resident::kRecordSwapPathBytes)
    return false;
  pc::TransferArea area;
  if (area.segment() == 0) return false;
  std::string z(path.view());
  z.push_back('\0');
  pc::CopyToMemory(area.segment(), kNameOffset, z.data(), uint32_t(z.size()));
  pc::Regs r;
  r.set_ah((mode & kSwapUniqueName) ? kDosCreateUnique : kDosCreate);
  r.cx = (mode & kSwapFileHidden) ? kHiddenAttribute : 0;
  r.ds = area.segment();
  r.dx = kNameOffset;
  r = Dos(r);
  if (r.carry()) return false;
  uint16_t handle = r.ax;
  PString full;
  for (uint16_t i = 0; i + 1 < resident::kRecordSwapPathBytes; ++i) {
    char c = char(pc::PeekByte(area.segment(), uint16_t(kNameOffset + i)));
    if (c == 0) break;
    full.push_back(c);
  }
  swapSpace.record.swapPath = full;
  swapSpace.record.handle = handle;

  bool preallocate = !(mode & kSwapNoPreallocate);
  if (preallocate && (mode & kSwapNetworkCheck)) {
    pc::Regs remote;
    remote.ax = kDosIsHandleRemote;
    remote.bx = handle;
    remote = Dos(remote);
    if (!remote.carry() && (remote.dx & kRemoteHandle)) preallocate = false;
  }
  if (preallocate) {
    uint32_t bytes = swapSpace.imageParagraphs * kParagraphBytes;
    bool ok = bytes == 0 || SeekTo(handle, bytes - 1);
    if (ok && bytes > 0) {
      pc::PokeByte(area.segment(), kByteOffset, 0);
      pc::Regs w;
      w.set_ah(kDosWrite);
      w.bx = handle;
      w.cx = 1;
      w.ds = area.segment();
      w.dx = kByteOffset;
      w = Dos(w);
      ok = !w.carry() && w.ax == 1;
    }
    if (!ok || !SeekTo(handle, 0)) {
      CloseAndDelete(handle, full);
      return false;
    }
  }
  return true;
}

bool TryEms() {
  uint16_t frame = EmsPageFrame();
  if (frame == 0) return false;
  uint32_t pages = (swapSpace.imageParagraphs + kParagraphsPerEmsPage - 1) / kParagraphsPerEmsPage;
  uint16_t handle;
  if (!EmsAllocate(uint16_t(pages), handle)) return false;
  swapSpace.record.pageFrame = frame;
  swapSpace.record.handle = handle;
  return true;
}

bool TryXms() {
  pc::FarPtr entry = XmsEntry();
  if (entry.segment == 0 && entry.offset == 0) return false;
  uint32_t kb = (swapSpace.imageParagraphs + kParagraphsPerKb - 1) / kParagraphsPerKb;
  uint16_t handle;
  if (!XmsAllocate(entry, uint16_t(kb), handle)) return false;
  swapSpace.record.xmsEntry = entry;
  swapSpace.record.handle = handle;
  return true;
}

}  // namespace

int PrepareSwap(uint16_t mode, const PString& path) {
  swapSpace = SwapSpace{};
  pc::Regs r;
  r.set_ah(kDosGetPsp);
  pc::MsDos(r);
  const uint16_t psp = r.bx;
  const uint16_t ownMcb = uint16_t(psp - 1);
  if (McbSize(ownMcb) < resident::kParagraphs) return -2;
  SwapRecord& record = swapSpace.record;
  swapSpace.psp = psp;
  record.ownMcb = ownMcb;
  uint16_t environment = pc::PeekWord(psp, psp::kEnvironment);
  record.environmentMcb = environment ? uint16_t(environment - 1) : 0;
  record.keptEnvironmentMcb = (mode & kSwapNoEnvironment) ? record.environmentMcb : 0;
  record.handle = kNoHandle;

  uint32_t total = uint32_t(McbSize(ownMcb) - resident::kParagraphs);
  uint16_t mcb = FirstMcb(ownMcb);
  for (;;) {
    uint8_t type = McbType(mcb);
    if (type != kMcbMiddle && type != kMcbLast) break;
    if (IsExtraBlock(mcb, psp, ownMcb, record.keptEnvironmentMcb)) {
      if (record.extraCount == 0) record.firstExtraMcb = mcb;
      ++record.extraCount;
      total += uint32_t(McbSize(mcb)) + 2;
    }
    if (type == kMcbLast) break;
    mcb = NextMcb(mcb);
  }
  swapSpace.imageParagraphs = total;

  const bool xmsFirst = (mode & kSwapXmsFirst) != 0;
  for (int8_t method : {xmsFirst ? kMethodXms : kMethodEms, xmsFirst ? kMethodEms : kMethodXms}) {
    bool allowed = (mode & (method == kMethodEms ? kSwapEms : kSwapXms)) != 0;
    if (allowed && (method == kMethodEms ? TryEms() : TryXms())) {
      record.method = method;
      return method;
    }
  }
  if ((mode & kSwapFile) && TryFile(mode, path)) {
    record.method = kMethodFile;
    return kMethodFile;
  }
  record.handle = kNoHandle;
  return -1;
}

void ReleaseSwapSpace() {
  if (swapSpace.record.method == kMethodEms) EmsRelease(swapSpace.record.handle);
  if (swapSpace.record.method == kMethodXms)
    XmsFree(swapSpace.record.xmsEntry, swapSpace.record.handle);
  if (swapSpace.record.method == kMethodFile) {
    CloseAndDelete(swapSpace.record.handle, swapSpace.record.swapPath);
    swapSpace.record.handle = kNoHandle;
  }
}
