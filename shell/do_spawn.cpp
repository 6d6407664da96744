#include "shell/do_spawn.h"

#include <array>
#include <cstring>

#include "pc/core/interrupts.h"
#include "shell/expanded_extended.h"
#include "shell/mcb_chain.h"
#include "shell/redirect_std_handle.h"
#include "shell/resident_code.h"
#include "shell/resident_layout.h"
#include "shell/swap_exec_results.h"
#include "shell/swap_space.h"

using namespace resident;

namespace {

constexpr uint8_t kDosVersion = 0x30;
constexpr uint8_t kDosParseName = 0x29;
constexpr uint8_t kParseSkipLeadingSeparators = 0x01;
constexpr uint8_t kDosClose = 0x3E;
constexpr uint8_t kDosForceDuplicate = 0x46;
constexpr uint8_t kDosAllocate = 0x48;
constexpr uint8_t kDosFree = 0x49;
constexpr uint8_t kDosReturnCode = 0x4D;
constexpr uint8_t kDosGetPsp = 0x62;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kClosedHandle = 0xFF;
constexpr uint16_t kChildHandleCount = 20;
constexpr uint16_t kFirstPrivateHandle = 5;
constexpr uint16_t kSavedHandles = 6;
constexpr uint16_t kStandardHandles = 3;
constexpr uint16_t kParagraphBytes = 16;
// DOS 3.33 and later keep a handle table outside the PSP where the program
// asked for more handles; the child gets the PSP's own.
constexpr uint8_t kExternalTableMajor = 3;
constexpr uint8_t kExternalTableMinor = 33;

std::array<uint8_t, kBytes> saveArea;

pc::Regs Dos(pc::Regs r) {
  pc::MsDos(r);
  return r;
}

uint16_t Paragraphs(uint32_t bytes) {
  return uint16_t((bytes + kParagraphBytes - 1) / kParagraphBytes);
}

void SaveResidentArea(uint16_t psp) { pc::CopyFromMemory(psp, kStart, saveArea.data(), kBytes); }
void RestoreResidentArea(uint16_t psp) { pc::CopyToMemory(psp, kStart, saveArea.data(), kBytes); }

void RestoreHandleTable(uint16_t psp) {
  pc::FarPtr table = pc::PeekFarPtr(psp, uint16_t(kSavedHandleCount + 2));
  for (uint16_t i = 0; i < psp::kHandleTableBytes; ++i)
    pc::PokeByte(table.segment, uint16_t(table.offset + i),
                 pc::PeekByte(psp, uint16_t(kSavedHandleTable + i)));
  pc::PokeWord(psp, psp::kHandleCount, pc::PeekWord(psp, kSavedHandleCount));
  pc::PokeFarPtr(psp, psp::kHandleTable, table);
}

void SetHandleTableForChild(uint16_t psp) {
  pc::FarPtr table = pc::PeekFarPtr(psp, psp::kHandleTable);
  for (uint16_t i = 0; i < psp::kHandleTableBytes; ++i)
    pc::PokeByte(psp, uint16_t(kSavedHandleTable + i),
                 pc::PeekByte(table.segment, uint16_t(table.offset + i)));
  pc::PokeWord(psp, kSavedHandleCount, pc::PeekWord(psp, psp::kHandleCount));
  pc::PokeFarPtr(psp, uint16_t(kSavedHandleCount + 2), table);
  pc::PokeWord(psp, psp::kHandleCount, kChildHandleCount);
  pc::Regs v;
  v.set_ah(kDosVersion);
  v = Dos(v);
  uint8_t major = v.al();
  uint8_t minor = v.ah();
  bool external = table.segment != psp || table.offset != psp::kOwnHandleTable;
  if (external && (major > kExternalTableMajor ||
                   (major == kExternalTableMajor && minor >= kExternalTableMinor))) {
    for (uint16_t i = 0; i < kFirstPrivateHandle; ++i)
      pc::PokeByte(psp, uint16_t(psp::kOwnHandleTable + i),
                   pc::PeekByte(table.segment, uint16_t(table.offset + i)));
    table = pc::FarPtr{psp, psp::kOwnHandleTable};
    pc::PokeFarPtr(psp, psp::kHandleTable, table);
  }
  for (uint16_t i = kFirstPrivateHandle; i < kChildHandleCount; ++i)
    pc::PokeByte(table.segment, uint16_t(table.offset + i), kClosedHandle);
}

void UndoRedirections(uint16_t psp) {
  for (uint16_t handle = 0; handle < kStandardHandles; ++handle) {
    uint16_t kept = pc::PeekWord(psp, uint16_t(kKeptDuplicates + handle * 2));
    if (kept == kNotRedirected) continue;
    pc::Regs f;
    f.set_ah(kDosForceDuplicate);
    f.bx = kept;
    f.cx = handle;
    Dos(f);
    pc::Regs c;
    c.set_ah(kDosClose);
    c.bx = kept;
    Dos(c);
  }
}

void FillExecBlock(uint16_t psp, const PString& program, const std::string& args,
                   uint16_t environmentSegment) {
  pc::PokeWord(psp, kExecBlock, environmentSegment);
  pc::PokeFarPtr(psp, uint16_t(kExecBlock + 2), pc::FarPtr{psp, kCommandTail});
  pc::PokeFarPtr(psp, uint16_t(kExecBlock + 6), pc::FarPtr{psp, kFirstFcb});
  pc::PokeFarPtr(psp, uint16_t(kExecBlock + 10), pc::FarPtr{psp, kSecondFcb});
  pc::PokeByte(psp, kDoorTail, 0);
  pc::PokeByte(psp, uint16_t(kDoorTail + 1), kCr);

  pc::PokeByte(psp, kCommandTail, uint8_t(args.size()));
  pc::CopyToMemory(psp, uint16_t(kCommandTail + 1), args.data(), uint32_t(args.size()));
  pc::PokeByte(psp, uint16_t(kCommandTail + 1 + args.size()), kCr);

  for (uint16_t i = 0; i < 2 * kFcbBytes; ++i) pc::PokeByte(psp, uint16_t(kFirstFcb + i), 0);
  pc::Regs p;
  p.set_ah(kDosParseName);
  p.set_al(kParseSkipLeadingSeparators);
  p.ds = psp;
  p.si = uint16_t(kCommandTail + 1);
  p.es = psp;
  p.di = kFirstFcb;
  p = Dos(p);
  uint16_t after = p.si;
  p = pc::Regs();
  p.set_ah(kDosParseName);
  p.set_al(kParseSkipLeadingSeparators);
  p.ds = psp;
  p.si = after;
  p.es = psp;
  p.di = kSecondFcb;
  Dos(p);
  // The parse may write a full FCB; the tail and the block are laid again.
  pc::PokeFarPtr(psp, uint16_t(kExecBlock + 2), pc::FarPtr{psp, kCommandTail});

  std::string path(program.view().substr(0, kProgramPathBytes - 1));
  path.push_back('\0');
  pc::CopyToMemory(psp, kProgramPath, path.data(), uint32_t(path.size()));
}

// Finds the door's next extra block above after (0: from the start).
uint16_t NextExtraBlock(uint16_t after) {
  const SwapRecord& record = swapSpace.record;
  uint16_t mcb = FirstMcb(record.ownMcb);
  for (;;) {
    uint8_t type = McbType(mcb);
    if (type != kMcbMiddle && type != kMcbLast) return 0;
    if (mcb > after && IsExtraBlock(mcb, swapSpace.psp, record.ownMcb, record.keptEnvironmentMcb))
      return mcb;
    if (type == kMcbLast) return 0;
    mcb = NextMcb(mcb);
  }
}

BlockDescriptor OwnBlock() {
  const SwapRecord& record = swapSpace.record;
  BlockDescriptor own;
  own.mcb = record.ownMcb;
  own.size = McbSize(record.ownMcb);
  own.offset = kOwnBlockSwapOffset;
  own.paragraphs = uint16_t(own.size - kParagraphs);
  own.following = record.extraCount;
  return own;
}

uint16_t SwapOut() {
  BlockDescriptor current = OwnBlock();
  uint16_t last = 0;
  for (;;) {
    BlockDescriptor next;
    if (current.following > 0) {
      uint16_t mcb = NextExtraBlock(last);
      if (mcb == 0) {
        ReleaseSwapSpace();
        return kSwapBlockLost;
      }
      last = mcb;
      next.mcb = mcb;
      next.size = McbSize(mcb);
      next.offset = 0;
      next.paragraphs = uint16_t(next.size + 1);
      next.following = uint16_t(current.following - 1);
    }
    uint16_t written = WriteSwapBlock(current, next);
    if (written != 0) return written;
    if (current.following == 0) break;
    current = next;
  }
  if (swapSpace.record.method == kMethodEms) {
    EmsMapPage0(swapSpace.record.handle, kEmsUnmap);
    return 0;
  }
  if (swapSpace.record.method != kMethodFile) return 0;
  pc::Regs c;
  c.set_ah(kDosClose);
  c.bx = swapSpace.record.handle;
  c.set_carry(true);
  c = Dos(c);
  swapSpace.record.handle = 0xFFFF;
  if (c.carry()) {
    ReleaseSwapSpace();
    return kSwapWriteFailed;
  }
  return 0;
}

}  // namespace

uint16_t DoSpawn(int mode, const PString& program, const std::string& args,
                 const uint8_t* environment, uint16_t environmentBytes,
                 const RedirectionNames& redirections) {
  const bool swapping = mode > 0;
  const bool execAndEnd = mode < 0;
  pc::Regs g;
  g.set_ah(kDosGetPsp);
  const uint16_t psp = Dos(g).bx;
  swapSpace.psp = psp;
  SwapRecord& record = swapSpace.record;
  if (McbSize(uint16_t(psp - 1)) < kParagraphs) return kSwapResidentMisplaced;
  if (swapping && record.method != kMethodEms && record.method != kMethodXms &&
      record.method != kMethodFile)
    return kSwapNoMethod;
  if (args.size() > kCommandTailBytes - 2) return kSwapCommandTooLong;

  SaveResidentArea(psp);
  if (execAndEnd) {
    uint16_t environmentSegment = pc::PeekWord(psp, psp::kEnvironment);
    record = SwapRecord{};
    record.ownMcb = uint16_t(psp - 1);
    record.environmentMcb = environmentSegment ? uint16_t(environmentSegment - 1) : 0;
    record.keptEnvironmentMcb = environment == nullptr ? record.environmentMcb : 0;
    record.firstExtraMcb = FirstMcb(record.ownMcb);
    record.method = kMethodExecAndEnd;
  } else if (!swapping) {
    record = SwapRecord{};
    record.ownMcb = uint16_t(psp - 1);
    record.method = kMethodPlainSpawn;
  }
  uint16_t envParagraphs = environment ? Paragraphs(environmentBytes) : 0;
  if ((swapping || execAndEnd) && McbSize(uint16_t(psp - 1)) < kParagraphs + envParagraphs) {
    if (swapping) ReleaseSwapSpace();
    return kSwapResidentMisplaced;
  }
  if (swapping) {
    uint16_t out = SwapOut();
    if (out != 0) {
      RestoreResidentArea(psp);
      return out;
    }
  }

  // The resident part.
  PutFarJump(psp, kResidentEntryJump, ResidentEntry());
  PutFarJump(psp, kRecreateBlockJump, RecreateBlockEntry());
  pc::PokeWord(psp, kRecreateBlockAddress, kRecreateBlockJump);
  pc::PokeWord(psp, kShrunkParagraphs, uint16_t(kParagraphs + envParagraphs));
  PutFarJump(psp, kReadBackCode, ReadBackEntry(swapping ? record.method : kMethodPlainSpawn));
  StoreSwapRecord(psp, kSwapRecord, record);
  StoreDescriptor(psp, kDescriptor, OwnBlock());
  pc::PokeWord(psp, kExecResult, 0);
  pc::PokeWord(psp, kExecFlags, 0);

  SetHandleTableForChild(psp);
  const uint8_t* names[kStandardHandles] = {redirections.stdinName, redirections.stdoutName,
                                            redirections.stderrName};
  for (uint16_t handle = 0; handle < kStandardHandles; ++handle)
    pc::PokeWord(psp, uint16_t(kKeptDuplicates + handle * 2), kNotRedirected);
  for (uint16_t handle = 0; handle < kStandardHandles; ++handle) {
    uint16_t kept;
    uint16_t error =
        RedirectStdHandle(handle, RedirectionName(names[handle]), kept, psp, kProgramPath);
    pc::PokeWord(psp, uint16_t(kKeptDuplicates + handle * 2), kept);
    if (error != 0) {
      UndoRedirections(psp);
      RestoreHandleTable(psp);
      RestoreResidentArea(psp);
      if (swapping) ReleaseSwapSpace();
      return uint16_t(kSwapBadRedirection + error);
    }
  }
  pc::FarPtr table = pc::PeekFarPtr(psp, psp::kHandleTable);
  for (uint16_t i = 0; i < kSavedHandles; ++i) {
    uint16_t at = uint16_t(table.offset + kFirstPrivateHandle + i);
    pc::PokeByte(psp, uint16_t(kSavedHandlesAbove4 + i), pc::PeekByte(table.segment, at));
    pc::PokeByte(table.segment, at, kClosedHandle);
  }

  uint16_t environmentSegment = 0;
  uint16_t plainBlock = 0;
  if (environment != nullptr) {
    if (swapping || execAndEnd) {
      for (uint16_t i = 0; i < envParagraphs * kParagraphBytes; ++i)
        pc::PokeByte(psp, uint16_t(kEnvironment + i), i < environmentBytes ? environment[i] : 0);
      environmentSegment = uint16_t(psp + kParagraphs);
    } else {
      // The door's block stays whole: the environment gets a block of its own.
      pc::Regs a;
      a.set_ah(kDosAllocate);
      a.bx = envParagraphs;
      a.set_carry(true);
      a = Dos(a);
      if (a.carry()) {
        UndoRedirections(psp);
        RestoreHandleTable(psp);
        RestoreResidentArea(psp);
        return kSwapNoEnvironmentMemory;
      }
      plainBlock = a.ax;
      pc::CopyToMemory(plainBlock, 0, environment, environmentBytes);
      environmentSegment = plainBlock;
    }
  }
  FillExecBlock(psp, program, args, environmentSegment);

  // The door's stack is the host's; the resident part keeps the entry values
  // its layout has room for.
  pc::PokeWord(psp, kDoorStack, 0);
  pc::PokeWord(psp, uint16_t(kDoorStack + 2), 0);
  pc::PokeWord(psp, kEntryStackPointer, kStackTop);
  {
    pc::Regs entry;
    entry.ds = psp;
    pc::CallFar(FarJumpTarget(psp, kResidentEntryJump), entry);
  }

  uint16_t execValue = pc::PeekWord(psp, kExecResult);
  bool failed = (pc::PeekWord(psp, kExecFlags) & pc::kFlagCarry) != 0;
  RestoreHandleTable(psp);
  RestoreResidentArea(psp);
  if (plainBlock != 0) {
    pc::Regs f;
    f.set_ah(kDosFree);
    f.es = plainBlock;
    Dos(f);
  }
  if (failed) return uint16_t(kSwapExecRefused + (execValue & 0xFF));
  pc::Regs rc;
  rc.set_ah(kDosReturnCode);
  return Dos(rc).ax;
}
