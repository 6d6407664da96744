#include "pc/xmem/expanded_memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/xmem/lazy_bytes.h"

namespace pc {

namespace {

constexpr uint8_t kEmsVector = 0x67;

// The device header a manager loaded by DEVICE= has, which is what
// programs look at: the name at offset 0Ah; the entry follows the header.
constexpr uint16_t kHeaderNameOffset = 0x0A;
constexpr std::string_view kDeviceName = "EMMXXXX0";
constexpr uint16_t kHeaderNextOffset = 0x00;
constexpr uint16_t kHeaderAttributeOffset = 0x04;
constexpr uint16_t kCharacterDevice = 0x8000;
constexpr FarPtr kEndOfDeviceChain{0xFFFF, 0xFFFF};
constexpr uint16_t kEntryOffset = 0x12;

// Functions (AH).
constexpr uint8_t kGetStatus = 0x40;
constexpr uint8_t kGetPageFrame = 0x41;
constexpr uint8_t kGetPageCounts = 0x42;
constexpr uint8_t kAllocatePages = 0x43;
constexpr uint8_t kMapPage = 0x44;
constexpr uint8_t kReleasePages = 0x45;
constexpr uint8_t kGetVersion = 0x46;
constexpr uint8_t kGetHandleCount = 0x4B;
constexpr uint8_t kGetHandlePages = 0x4C;

// Status codes (AH).
constexpr uint8_t kOk = 0x00;
constexpr uint8_t kInvalidHandle = 0x83;
constexpr uint8_t kUndefinedFunction = 0x84;
constexpr uint8_t kNoMoreHandles = 0x85;
constexpr uint8_t kMorePagesThanInSystem = 0x87;
constexpr uint8_t kMorePagesThanAvailable = 0x88;
constexpr uint8_t kZeroPagesRequested = 0x89;
constexpr uint8_t kInvalidLogicalPage = 0x8A;
constexpr uint8_t kInvalidPhysicalPage = 0x8B;

constexpr uint8_t kVersion40 = 0x40;  // BCD: 4.0
constexpr uint16_t kUnmapPage = 0xFFFF;
// Handles 00h-FEh; handle 0 is the operating system's, open from the start
// with no pages, never given to a program.
constexpr size_t kHandles = 255;
constexpr uint16_t kSystemHandle = 0;
constexpr uint32_t kBytesPerKb = 1024;
constexpr uint64_t kMaxPages = 0xFFFF;  // the counts are words

struct EmsHandle {
  bool open = false;
  uint16_t pages = 0;
  LazyBytes bytes;
};

// Which logical page a physical page of the frame shows. The frame is
// emulated memory holding a copy of that page, written back to the page
// whenever the physical page is mapped again or unmapped.
struct FrameSlot {
  bool mapped = false;
  uint16_t handle = 0;
  uint16_t logicalPage = 0;
};

struct ExpandedMemory : MachinePart {
  uint16_t totalPages = 0;
  uint16_t freePages = 0;
  std::vector<EmsHandle> handles = std::vector<EmsHandle>(kHandles);
  std::array<FrameSlot, kEmsPhysicalPages> frame{};
};

uint8_t* FrameBytes(int physicalPage) {
  return MemoryAt(Linear(kEmsPageFrameSegment, 0) + uint32_t(physicalPage) * kEmsPageBytes);
}

void WriteBack(ExpandedMemory& ems, int physicalPage) {
  FrameSlot& slot = ems.frame[size_t(physicalPage)];
  if (!slot.mapped) return;
  ems.handles[slot.handle].bytes.Write(slot.logicalPage * kEmsPageBytes, FrameBytes(physicalPage),
                                       kEmsPageBytes);
}

std::optional<uint16_t> OpenHandle(const ExpandedMemory& ems, uint16_t handle) {
  if (handle >= kHandles || !ems.handles[handle].open) return std::nullopt;
  return handle;
}

uint8_t AllocatePages(ExpandedMemory& ems, Regs& regs) {
  uint16_t pages = regs.bx;
  if (pages == 0) return kZeroPagesRequested;
  if (pages > ems.totalPages) return kMorePagesThanInSystem;
  if (pages > ems.freePages) return kMorePagesThanAvailable;
  for (uint16_t h = kSystemHandle + 1; h < kHandles; ++h) {
    EmsHandle& handle = ems.handles[h];
    if (handle.open) continue;
    handle.open = true;
    handle.pages = pages;
    handle.bytes = LazyBytes(pages * kEmsPageBytes);
    ems.freePages = uint16_t(ems.freePages - pages);
    regs.dx = h;
    return kOk;
  }
  return kNoMoreHandles;
}

uint8_t MapPage(ExpandedMemory& ems, Regs& regs) {
  std::optional<uint16_t> handle = OpenHandle(ems, regs.dx);
  if (!handle) return kInvalidHandle;
  int physical = regs.al();
  if (physical >= kEmsPhysicalPages) return kInvalidPhysicalPage;
  uint16_t logical = regs.bx;
  if (logical != kUnmapPage && logical >= ems.handles[*handle].pages) return kInvalidLogicalPage;
  WriteBack(ems, physical);
  FrameSlot& slot = ems.frame[size_t(physical)];
  if (logical == kUnmapPage) {
    slot = FrameSlot{};
    return kOk;
  }
  // The page may show in another physical page too: that copy is the
  // newer one to start from.
  for (int other = 0; other < kEmsPhysicalPages; ++other) {
    const FrameSlot& o = ems.frame[size_t(other)];
    if (other != physical && o.mapped && o.handle == *handle && o.logicalPage == logical)
      WriteBack(ems, other);
  }
  slot = FrameSlot{true, *handle, logical};
  ems.handles[*handle].bytes.Read(logical * kEmsPageBytes, FrameBytes(physical), kEmsPageBytes);
  return kOk;
}

uint8_t ReleasePages(ExpandedMemory& ems, Regs& regs) {
  std::optional<uint16_t> handle = OpenHandle(ems, regs.dx);
  if (!handle) return kInvalidHandle;
  for (FrameSlot& slot : ems.frame) {
    if (slot.mapped && slot.handle == *handle) slot = FrameSlot{};
  }
  EmsHandle& h = ems.handles[*handle];
  ems.freePages = uint16_t(ems.freePages + h.pages);
  h.pages = 0;
  h.bytes = LazyBytes();
  // The system's handle stays open without pages.
  h.open = *handle == kSystemHandle;
  return kOk;
}

void ExpandedMemoryService(Regs& regs) {
  ExpandedMemory& ems = MachinePartOf<ExpandedMemory>();
  uint8_t status = kOk;
  switch (regs.ah()) {
    case kGetStatus:
      break;
    case kGetPageFrame:
      regs.bx = kEmsPageFrameSegment;
      break;
    case kGetPageCounts:  // BX unallocated, DX total
      regs.bx = ems.freePages;
      regs.dx = ems.totalPages;
      break;
    case kAllocatePages:
      status = AllocatePages(ems, regs);
      break;
    case kMapPage:
      status = MapPage(ems, regs);
      break;
    case kReleasePages:
      status = ReleasePages(ems, regs);
      break;
    case kGetVersion:
      regs.set_al(kVersion40);
      break;
    case kGetHandleCount: {
      uint16_t open = 0;
      for (const EmsHandle& h : ems.handles) open = uint16_t(open + (h.open ? 1 : 0));
      regs.bx = open;
      break;
    }
    case kGetHandlePages: {
      std::optional<uint16_t> handle = OpenHandle(ems, regs.dx);
      if (!handle) {
        status = kInvalidHandle;
      } else {
        regs.bx = ems.handles[*handle].pages;
      }
      break;
    }
    default:
      status = kUndefinedFunction;
      break;
  }
  regs.set_ah(status);
}

void WriteDeviceHeader() {
  PokeFarPtr(kEmsDriverSegment, kHeaderNextOffset, kEndOfDeviceChain);
  PokeWord(kEmsDriverSegment, kHeaderAttributeOffset, kCharacterDevice);
  CopyToMemory(kEmsDriverSegment, kHeaderNameOffset, kDeviceName.data(),
               uint32_t(kDeviceName.size()));
}

}  // namespace

void InstallExpandedMemory(uint32_t sizeKb) {
  uint64_t pages = std::min<uint64_t>(uint64_t(sizeKb) * kBytesPerKb / kEmsPageBytes, kMaxPages);
  if (pages == 0) return;
  auto ems = std::make_unique<ExpandedMemory>();
  ems->totalPages = ems->freePages = uint16_t(pages);
  ems->handles[kSystemHandle].open = true;
  InstallMachinePart(std::move(ems));
  WriteDeviceHeader();
  FarPtr entry{kEmsDriverSegment, kEntryOffset};
  BindNative(entry, ExpandedMemoryService, "expanded memory int 67h");
  SetVector(kEmsVector, entry);
}

}  // namespace pc
