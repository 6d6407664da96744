#include "pc/xmem/extended_memory.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/xmem/lazy_bytes.h"

namespace pc {

namespace {

constexpr uint8_t kMultiplexVector = 0x2F;
constexpr uint16_t kInstallationCheck = 0x4300;
constexpr uint8_t kInstalled = 0x80;
constexpr uint16_t kGetEntry = 0x4310;

// Functions (AH).
constexpr uint8_t kGetVersion = 0x00;
constexpr uint8_t kRequestHighMemory = 0x01;
constexpr uint8_t kReleaseHighMemory = 0x02;
constexpr uint8_t kQueryFree = 0x08;
constexpr uint8_t kAllocate = 0x09;
constexpr uint8_t kFree = 0x0A;
constexpr uint8_t kMove = 0x0B;
constexpr uint8_t kHandleInfo = 0x0E;
constexpr uint8_t kRequestUpperMemory = 0x10;

// Error codes (BL).
constexpr uint8_t kNotImplemented = 0x80;
constexpr uint8_t kNoHighMemory = 0x90;
constexpr uint8_t kAllAllocated = 0xA0;
constexpr uint8_t kNoHandles = 0xA1;
constexpr uint8_t kInvalidHandle = 0xA2;
constexpr uint8_t kInvalidSourceHandle = 0xA3;
constexpr uint8_t kInvalidSourceOffset = 0xA4;
constexpr uint8_t kInvalidDestHandle = 0xA5;
constexpr uint8_t kInvalidDestOffset = 0xA6;
constexpr uint8_t kInvalidLength = 0xA7;
constexpr uint8_t kNoUpperMemory = 0xB1;

constexpr uint16_t kSuccess = 0x0001;
constexpr uint16_t kFailure = 0x0000;
constexpr uint16_t kVersion200 = 0x0200;  // BCD
constexpr uint16_t kDriverRevision = 0x0100;
constexpr uint16_t kNoHighMemoryArea = 0;

// The move record at DS:SI.
constexpr uint16_t kMoveLength = 0x00;
constexpr uint16_t kMoveSourceHandle = 0x04;
constexpr uint16_t kMoveSourceOffset = 0x06;
constexpr uint16_t kMoveDestHandle = 0x0A;
constexpr uint16_t kMoveDestOffset = 0x0C;
// Handle 0 in a move: the offset is a real-mode segment:offset.
constexpr uint16_t kConventionalMemory = 0;

constexpr size_t kHandles = 32;
constexpr uint32_t kBytesPerKb = 1024;
constexpr uint32_t kMaxKb = 0xFFFF;  // sizes are words of KB
constexpr uint32_t kMovePieceBytes = 16 * 1024;

struct XmsBlock {
  bool open = false;
  uint16_t sizeKb = 0;
  LazyBytes bytes;
};

struct ExtendedMemory : MachinePart {
  uint32_t totalKb = 0;
  std::vector<XmsBlock> blocks = std::vector<XmsBlock>(kHandles);
  FarPtr entry{};
  FarPtr multiplex{};
  FarPtr previous{};  // int 2Fh before ours
};

// Handles are 1..kHandles.
XmsBlock* OpenBlock(ExtendedMemory& xms, uint16_t handle) {
  if (handle == 0 || handle > kHandles) return nullptr;
  XmsBlock& block = xms.blocks[handle - 1u];
  return block.open ? &block : nullptr;
}

uint32_t FreeKb(const ExtendedMemory& xms) {
  uint32_t used = 0;
  for (const XmsBlock& b : xms.blocks) used += b.sizeKb;
  return xms.totalKb - used;
}

uint8_t FreeHandles(const ExtendedMemory& xms) {
  return uint8_t(std::count_if(xms.blocks.begin(), xms.blocks.end(),
                               [](const XmsBlock& b) { return !b.open; }));
}

// One side of a move: a block's bytes from an offset, or conventional
// memory from a linear address.
struct MoveEnd {
  LazyBytes* block = nullptr;
  uint32_t start = 0;
};

std::optional<MoveEnd> ResolveEnd(ExtendedMemory& xms, uint16_t handle, uint32_t offset,
                                  uint32_t length) {
  if (handle == kConventionalMemory) {
    uint32_t linear = (offset >> 16) * 16 + (offset & 0xFFFF);
    if (uint64_t(linear) + length > kMemorySize) return std::nullopt;
    return MoveEnd{nullptr, linear};
  }
  XmsBlock* block = OpenBlock(xms, handle);
  if (!block || uint64_t(offset) + length > block->bytes.size()) return std::nullopt;
  return MoveEnd{&block->bytes, offset};
}

void ReadEnd(const MoveEnd& end, uint32_t at, uint8_t* out, uint32_t count) {
  uint32_t from = end.start + at;
  if (end.block) return end.block->Read(from, out, count);
  CopyFromMemory(uint16_t(from >> 4), uint16_t(from & 0xF), out, count);
}

void WriteEnd(const MoveEnd& end, uint32_t at, const uint8_t* in, uint32_t count) {
  uint32_t to = end.start + at;
  if (end.block) return end.block->Write(to, in, count);
  CopyToMemory(uint16_t(to >> 4), uint16_t(to & 0xF), in, count);
}

// Copies piece by piece through a buffer; where both ends lie in the same
// place and the destination is above the source, from the top down, so an
// overlapping move comes out as if the source had been read whole first.
void CopyBetween(const MoveEnd& source, const MoveEnd& dest, uint32_t length) {
  std::array<uint8_t, kMovePieceBytes> buffer;
  bool downward = source.block == dest.block && dest.start > source.start;
  uint32_t done = 0;
  while (done < length) {
    uint32_t piece = std::min(length - done, kMovePieceBytes);
    uint32_t at = downward ? length - done - piece : done;
    ReadEnd(source, at, buffer.data(), piece);
    WriteEnd(dest, at, buffer.data(), piece);
    done += piece;
  }
}

// 0 on success, or the error code.
uint8_t MoveBlock(ExtendedMemory& xms, uint16_t recordSegment, uint16_t recordOffset) {
  auto field = [&](uint16_t at) { return uint16_t(recordOffset + at); };
  uint32_t length = PeekDword(recordSegment, field(kMoveLength));
  uint16_t sourceHandle = PeekWord(recordSegment, field(kMoveSourceHandle));
  uint32_t sourceOffset = PeekDword(recordSegment, field(kMoveSourceOffset));
  uint16_t destHandle = PeekWord(recordSegment, field(kMoveDestHandle));
  uint32_t destOffset = PeekDword(recordSegment, field(kMoveDestOffset));
  if (sourceHandle != kConventionalMemory && !OpenBlock(xms, sourceHandle))
    return kInvalidSourceHandle;
  if (destHandle != kConventionalMemory && !OpenBlock(xms, destHandle)) return kInvalidDestHandle;
  if (length % 2 != 0) return kInvalidLength;
  std::optional<MoveEnd> source = ResolveEnd(xms, sourceHandle, sourceOffset, length);
  if (!source) return kInvalidSourceOffset;
  std::optional<MoveEnd> dest = ResolveEnd(xms, destHandle, destOffset, length);
  if (!dest) return kInvalidDestOffset;
  CopyBetween(*source, *dest, length);
  return 0;
}

void Fail(Regs& regs, uint8_t error) {
  regs.ax = kFailure;
  regs.set_bl(error);
}

void Allocate(ExtendedMemory& xms, Regs& regs) {
  if (regs.dx > FreeKb(xms)) return Fail(regs, kAllAllocated);
  for (size_t i = 0; i < kHandles; ++i) {
    XmsBlock& block = xms.blocks[i];
    if (block.open) continue;
    block.open = true;
    block.sizeKb = regs.dx;
    block.bytes = LazyBytes(uint32_t(regs.dx) * kBytesPerKb);
    regs.ax = kSuccess;
    regs.dx = uint16_t(i + 1);
    return;
  }
  Fail(regs, kNoHandles);
}

void ExtendedMemoryEntry(Regs& regs) {
  ExtendedMemory& xms = MachinePartOf<ExtendedMemory>();
  switch (regs.ah()) {
    case kGetVersion:
      regs.ax = kVersion200;
      regs.bx = kDriverRevision;
      regs.dx = kNoHighMemoryArea;
      return;
    case kRequestHighMemory:
    case kReleaseHighMemory:
      return Fail(regs, kNoHighMemory);
    case kQueryFree: {
      // Blocks never fragment here: the largest free block is all that is
      // free.
      uint16_t free = uint16_t(FreeKb(xms));
      regs.ax = free;
      regs.dx = free;
      regs.set_bl(free == 0 ? kAllAllocated : 0);
      return;
    }
    case kAllocate:
      return Allocate(xms, regs);
    case kFree: {
      XmsBlock* block = OpenBlock(xms, regs.dx);
      if (!block) return Fail(regs, kInvalidHandle);
      *block = XmsBlock{};
      regs.ax = kSuccess;
      return;
    }
    case kMove: {
      uint8_t error = MoveBlock(xms, regs.ds, regs.si);
      if (error) return Fail(regs, error);
      regs.ax = kSuccess;
      return;
    }
    case kHandleInfo: {
      XmsBlock* block = OpenBlock(xms, regs.dx);
      if (!block) return Fail(regs, kInvalidHandle);
      regs.ax = kSuccess;
      regs.set_bh(0);  // lock count: blocks are never locked
      regs.set_bl(FreeHandles(xms));
      regs.dx = block->sizeKb;
      return;
    }
    case kRequestUpperMemory:
      regs.dx = 0;  // the largest upper memory block: none
      return Fail(regs, kNoUpperMemory);
    default:
      return Fail(regs, kNotImplemented);
  }
}

void ExtendedMemoryMultiplex(Regs& regs) {
  ExtendedMemory& xms = MachinePartOf<ExtendedMemory>();
  if (regs.ax == kInstallationCheck) return regs.set_al(kInstalled);
  if (regs.ax == kGetEntry) {
    regs.es = xms.entry.segment;
    regs.bx = xms.entry.offset;
    return;
  }
  CallFar(xms.previous, regs);
}

}  // namespace

void InstallExtendedMemory(uint32_t sizeKb) {
  if (sizeKb == 0) return;
  ExtendedMemory* xms = FindMachinePart<ExtendedMemory>();
  FarPtr entry, multiplex, previous;
  if (xms) {
    // Installed again on the same machine: the same stubs, and the chain
    // never leads back to ourselves.
    entry = xms->entry;
    multiplex = xms->multiplex;
    previous = xms->previous;
  } else {
    entry = AllocateNativeStub(ExtendedMemoryEntry, "extended memory entry");
    multiplex = AllocateNativeStub(ExtendedMemoryMultiplex, "extended memory int 2Fh");
  }
  FarPtr current = GetVector(kMultiplexVector);
  if (current != multiplex) previous = current;
  xms = &InstallMachinePart(std::make_unique<ExtendedMemory>());
  xms->totalKb = std::min(sizeKb, kMaxKb);
  xms->entry = entry;
  xms->multiplex = multiplex;
  xms->previous = previous;
  SetVector(kMultiplexVector, multiplex);
}

}  // namespace pc
