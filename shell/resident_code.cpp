#include "shell/resident_code.h"

#include <algorithm>
#include <memory>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/program_exit.h"
#include "shell/expanded_extended.h"
#include "shell/mcb_chain.h"
#include "shell/recreate_block.h"
#include "shell/resident_layout.h"
#include "shell/swap_record.h"

using namespace resident;

namespace {

constexpr uint8_t kDosCloseFile = 0x3E;
constexpr uint16_t kDosOpenForReading = 0x3D00;
constexpr uint8_t kDosReadFile = 0x3F;
constexpr uint8_t kDosDeleteFile = 0x41;
constexpr uint8_t kDosForceDuplicate = 0x46;
constexpr uint8_t kDosFreeBlock = 0x49;
constexpr uint8_t kDosResizeBlock = 0x4A;
constexpr uint16_t kDosExec = 0x4B00;
constexpr uint8_t kDosEnd = 0x4C;
constexpr uint8_t kDosReturnCode = 0x4D;
constexpr uint8_t kExitLostMemory = 255;
constexpr uint16_t kNotRedirected = 0xFFFF;
constexpr uint16_t kFirstSavedHandle = 5;
constexpr uint16_t kSavedHandles = 6;
constexpr uint16_t kParagraphBytes = 16;
// File pieces: 800h paragraphs (32 KB) while more than 8FFh remain.
constexpr uint16_t kFilePieceParagraphs = 0x800;
constexpr uint16_t kLastFilePieceParagraphs = 0x8FF;

pc::Regs Dos(pc::Regs r) {
  pc::MsDos(r);
  return r;
}

pc::Regs DosAh(uint8_t ah, uint16_t bx = 0, uint16_t cx = 0, uint16_t ds = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.set_ah(ah);
  r.bx = bx;
  r.cx = cx;
  r.ds = ds;
  r.dx = dx;
  return Dos(r);
}

[[noreturn]] void EndWith(uint8_t code) {
  pc::Regs r;
  r.set_ah(kDosEnd);
  r.set_al(code);
  pc::MsDos(r);
  // DOS does not come back from an end; should it, the program ends here.
  throw pc::ProgramExit{code};
}

bool Resize(uint16_t psp, uint16_t paragraphs) {
  pc::Regs r;
  r.set_ah(kDosResizeBlock);
  r.es = psp;
  r.bx = paragraphs;
  return !Dos(r).carry();
}

// The blocks of the door other than its own and the environment that must
// stay go back to DOS.
void ReleaseExtraBlocks(uint16_t psp, const SwapRecord& record) {
  uint16_t mcb = FirstMcb(record.ownMcb);
  for (;;) {
    uint8_t type = McbType(mcb);
    if (type != kMcbMiddle && type != kMcbLast) return;
    uint16_t next = NextMcb(mcb);
    if (IsExtraBlock(mcb, psp, record.ownMcb, record.keptEnvironmentMcb)) {
      pc::Regs r;
      r.set_ah(kDosFreeBlock);
      r.es = uint16_t(mcb + 1);
      Dos(r);
      if (mcb == record.environmentMcb) pc::PokeWord(psp, psp::kEnvironment, 0);
    }
    if (type == kMcbLast) return;
    mcb = next;
  }
}

void RestoreHandles(uint16_t psp) {
  pc::FarPtr table = pc::PeekFarPtr(psp, psp::kHandleTable);
  for (uint16_t i = 0; i < kSavedHandles; ++i)
    pc::PokeByte(table.segment, uint16_t(table.offset + kFirstSavedHandle + i),
                 pc::PeekByte(psp, uint16_t(kSavedHandlesAbove4 + i)));
  for (uint16_t handle = 0; handle < 3; ++handle) {
    uint16_t kept = pc::PeekWord(psp, uint16_t(kKeptDuplicates + handle * 2));
    if (kept == kNotRedirected) continue;
    DosAh(kDosForceDuplicate, kept, handle);
    DosAh(kDosCloseFile, kept);
  }
}

void Resident(pc::Regs& entry) {
  const uint16_t psp = entry.ds;
  SwapRecord record = LoadSwapRecord(psp, kSwapRecord);
  const bool swapping = record.method > 0;
  const bool execAndEnd = record.method == kMethodExecAndEnd;

  if (swapping || execAndEnd) {
    Resize(psp, pc::PeekWord(psp, kShrunkParagraphs));
    ReleaseExtraBlocks(psp, record);
  }

  pc::Regs exec;
  exec.ax = kDosExec;
  exec.ds = psp;
  exec.dx = kProgramPath;
  exec.es = psp;
  exec.bx = kExecBlock;
  exec = Dos(exec);
  pc::PokeWord(psp, kExecResult, exec.ax);
  pc::PokeWord(psp, kExecFlags, exec.flags);

  RestoreHandles(psp);
  if (execAndEnd) {
    if (exec.carry()) EndWith(kExitLostMemory);
    EndWith(DosAh(kDosReturnCode).al());
  }
  if (!swapping) return;

  BlockDescriptor own = LoadDescriptor(psp, kDescriptor);
  if (!Resize(psp, own.size)) EndWith(kExitLostMemory);
  pc::Regs readBack;
  readBack.ds = psp;
  pc::CallFar(FarJumpTarget(psp, kReadBackCode), readBack);
  if (record.environmentMcb != 0 && pc::PeekWord(psp, psp::kEnvironment) == 0)
    pc::PokeWord(psp, psp::kEnvironment, uint16_t(record.environmentMcb + 1));
}

void RecreateFromResident(pc::Regs& r) {
  const uint16_t psp = r.ds;
  SwapRecord record = LoadSwapRecord(psp, kSwapRecord);
  bool ok = RecreateBlock(FirstMcb(record.ownMcb), LoadDescriptor(psp, kDescriptor));
  r.set_carry(!ok);
}

bool Recreate(uint16_t psp) {
  pc::Regs r;
  r.ds = psp;
  pc::CallFar(FarJumpTarget(psp, pc::PeekWord(psp, kRecreateBlockAddress)), r);
  return !r.carry();
}

// Where the descriptor's swapped bytes go.
uint16_t TargetSegment(const BlockDescriptor& d) {
  return uint16_t(d.mcb + d.offset / kParagraphBytes);
}

void DeleteSwapFile(uint16_t psp) {
  DosAh(kDosDeleteFile, 0, 0, psp, uint16_t(kSwapRecord + kRecordSwapPath));
}

void ReadBackFile(pc::Regs& r) {
  const uint16_t psp = r.ds;
  pc::Regs open;
  open.ax = kDosOpenForReading;
  open.ds = psp;
  open.dx = uint16_t(kSwapRecord + kRecordSwapPath);
  open = Dos(open);
  if (open.carry()) {
    DeleteSwapFile(psp);
    EndWith(kExitLostMemory);
  }
  const uint16_t handle = open.ax;
  auto fail = [&] {
    DosAh(kDosCloseFile, handle);
    DeleteSwapFile(psp);
    EndWith(kExitLostMemory);
  };
  auto readInto = [&](uint16_t segment, uint16_t offset, uint16_t bytes) {
    pc::Regs rd = DosAh(kDosReadFile, handle, bytes, segment, offset);
    if (rd.carry() || rd.ax != bytes) fail();
  };
  for (;;) {
    BlockDescriptor block = LoadDescriptor(psp, kDescriptor);
    uint16_t segment = TargetSegment(block);
    uint16_t left = block.paragraphs;
    while (left > kLastFilePieceParagraphs) {
      readInto(segment, 0, uint16_t(kFilePieceParagraphs * kParagraphBytes));
      segment = uint16_t(segment + kFilePieceParagraphs);
      left = uint16_t(left - kFilePieceParagraphs);
    }
    if (left > 0) readInto(segment, 0, uint16_t(left * kParagraphBytes));
    if (block.following == 0) break;
    readInto(psp, kDescriptor, kDescriptorBytes);
    if (!Recreate(psp)) fail();
  }
  DosAh(kDosCloseFile, handle);
  DeleteSwapFile(psp);
}

// Maps the image's pages one after another into physical page 0 and copies
// each block out of the frame.
void ReadBackEms(pc::Regs& r) {
  const uint16_t psp = r.ds;
  const SwapRecord record = LoadSwapRecord(psp, kSwapRecord);
  uint16_t page = 0;
  uint32_t used = kEmsPageBytes;  // nothing mapped yet
  auto fail = [&] {
    EmsRelease(record.handle);
    EndWith(kExitLostMemory);
  };
  auto copyOut = [&](uint16_t segment, uint16_t offset, uint32_t bytes) {
    uint32_t to = (uint32_t(segment) << 4) + offset;
    uint8_t piece[kFilePieceParagraphs];
    while (bytes > 0) {
      if (used == kEmsPageBytes) {
        if (!EmsMapPage0(record.handle, page++)) fail();
        used = 0;
      }
      uint32_t count = std::min({bytes, kEmsPageBytes - used, uint32_t(sizeof piece)});
      pc::CopyFromMemory(record.pageFrame, uint16_t(used), piece, count);
      pc::CopyToMemory(uint16_t(to >> 4), uint16_t(to & 0xF), piece, count);
      to += count;
      used += count;
      bytes -= count;
    }
  };
  for (;;) {
    BlockDescriptor block = LoadDescriptor(psp, kDescriptor);
    copyOut(TargetSegment(block), 0, uint32_t(block.paragraphs) * kParagraphBytes);
    if (block.following == 0) break;
    copyOut(psp, kDescriptor, kDescriptorBytes);
    if (!Recreate(psp)) fail();
  }
  EmsRelease(record.handle);
}

// Moves each block back from the running offset of the XMS block. A
// failure ends the program with 255, as the other methods do: an exit code
// of 0 would tell the BBS that the door ended normally.
void ReadBackXms(pc::Regs& r) {
  const uint16_t psp = r.ds;
  const SwapRecord record = LoadSwapRecord(psp, kSwapRecord);
  uint32_t at = 0;
  auto fail = [&] {
    XmsFree(record.xmsEntry, record.handle);
    EndWith(kExitLostMemory);
  };
  auto moveOut = [&](uint16_t segment, uint16_t offset, uint32_t bytes) {
    PutXmsMove(psp, kXmsMove, bytes, record.handle, at, 0, Conventional(segment, offset));
    if (!XmsMove(record.xmsEntry, psp, kXmsMove)) fail();
    at += bytes;
  };
  for (;;) {
    BlockDescriptor block = LoadDescriptor(psp, kDescriptor);
    moveOut(TargetSegment(block), 0, uint32_t(block.paragraphs) * kParagraphBytes);
    if (block.following == 0) break;
    moveOut(psp, kDescriptor, kDescriptorBytes);
    if (!Recreate(psp)) fail();
  }
  XmsFree(record.xmsEntry, record.handle);
}

void BareReturn(pc::Regs&) {}

struct ResidentStubs : pc::MachinePart {
  pc::FarPtr entry, recreate, ems, xms, file, none;
};

ResidentStubs& Stubs() {
  ResidentStubs* stubs = pc::FindMachinePart<ResidentStubs>();
  if (stubs == nullptr) {
    stubs = &pc::InstallMachinePart(std::make_unique<ResidentStubs>());
    stubs->entry = pc::AllocateNativeStub(Resident, "shell resident part");
    stubs->recreate = pc::AllocateNativeStub(RecreateFromResident, "shell RecreateBlock");
    stubs->ems = pc::AllocateNativeStub(ReadBackEms, "shell EMS read-back");
    stubs->xms = pc::AllocateNativeStub(ReadBackXms, "shell XMS read-back");
    stubs->file = pc::AllocateNativeStub(ReadBackFile, "shell file read-back");
    stubs->none = pc::AllocateNativeStub(BareReturn, "shell no read-back");
  }
  return *stubs;
}

}  // namespace

pc::FarPtr ResidentEntry() { return Stubs().entry; }
pc::FarPtr RecreateBlockEntry() { return Stubs().recreate; }
pc::FarPtr ReadBackEntry(int8_t method) {
  switch (method) {
    case kMethodEms:
      return Stubs().ems;
    case kMethodXms:
      return Stubs().xms;
    case kMethodFile:
      return Stubs().file;
    default:
      return Stubs().none;
  }
}

void PutFarJump(uint16_t psp, uint16_t offset, pc::FarPtr target) {
  pc::PokeByte(psp, offset, kJumpFarOpcode);
  pc::PokeFarPtr(psp, uint16_t(offset + 1), target);
}

pc::FarPtr FarJumpTarget(uint16_t psp, uint16_t offset) {
  if (pc::PeekByte(psp, offset) != kJumpFarOpcode) return pc::FarPtr{};
  return pc::PeekFarPtr(psp, uint16_t(offset + 1));
}
