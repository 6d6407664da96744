// Load and execute (int 21h AX=4B00h). The machine runs its programs
// natively: the file named must be the image of a program served on Z:
// (native_program.h), a copy of one included. DOS builds the child as it
// would for a .COM file: its environment block, then its PSP in the largest
// free block with the image at PSP:100h, the command tail and file control
// blocks from the parameter block, the parent's inheritable handles. The
// child runs to its end inside the call; DOS then frees what it owned,
// closes its handles, puts vectors 22h-24h back from its PSP and makes the
// parent current again, keeping the return code for 4Dh.
#include <algorithm>
#include <string>
#include <vector>

#include "pc/core/interrupts.h"
#include "pc/core/program_exit.h"
#include "pc/dos/arena.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/drive_names.h"
#include "pc/dos/file_open.h"
#include "pc/dos/handles.h"
#include "pc/dos/native_program.h"
#include "pc/dos/program.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint8_t kLoadAndExecute = 0x00;
constexpr uint8_t kTerminateAddressVector = 0x22;
constexpr uint8_t kCtrlBreakVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint8_t kFirstDosWithBlockNames = 4;
constexpr uint8_t kReadAccess = 0x00;

// The exec parameter block at ES:BX.
constexpr uint16_t kExecEnvironment = 0x00;
constexpr uint16_t kExecCommandTail = 0x02;
constexpr uint16_t kExecFcb1 = 0x06;
constexpr uint16_t kExecFcb2 = 0x0A;
constexpr uint16_t kInheritEnvironment = 0;
constexpr uint16_t kLargestPossible = 0xFFFF;

constexpr uint16_t kParagraphBytes = 16;
constexpr uint16_t kImageOffset = 0x100;  // where a .COM image lies in its segment
constexpr size_t kLongestImage = 0x10000 - kImageOffset;
constexpr size_t kMaxEnvironmentBytes = 32768;
constexpr uint16_t kStackParagraphs = 0x10;  // 256 bytes
constexpr uint16_t kTailBytes = 0x80;        // length byte, 126 characters, CR and one more
constexpr uint16_t kFcbCopyBytes = 0x10;
constexpr uint16_t kFcbNameBytes = 11;
constexpr uint8_t kCr = 0x0D;
constexpr uint16_t kEnvironmentStringCount = 1;

// The file's bytes, at most as many as a .COM image may have.
DosError ReadImage(const std::string& dosName, std::string* fullName, std::string* image) {
  ResolvedPath path;
  DosError error = ExistingFile(dosName, &path);
  if (error != kErrNone) return error;
  if (path.isDirectory) return kErrFileNotFound;
  OpenedFile opened;
  error = path.onDrive->Open(path.components, OpenHow::kExisting, kReadAccess, &opened);
  if (error != kErrNone) return error;
  image->resize(kLongestImage);
  size_t got = 0;
  error = opened.file->Read(0, reinterpret_cast<uint8_t*>(image->data()), image->size(), &got);
  if (error != kErrNone) return error;
  image->resize(got);
  *fullName = std::string(1, char('A' + path.drive)) + ":";
  for (const std::string& part : path.components) *fullName += "\\" + part;
  std::transform(fullName->begin(), fullName->end(), fullName->begin(), DosUpper);
  return kErrNone;
}

// The strings of an environment block with the zero that ends them; false
// when the block has no end within 32 KB.
bool EnvironmentStrings(uint16_t segment, std::vector<uint8_t>* strings) {
  strings->clear();
  if (segment == 0) {
    strings->assign(2, 0);  // no strings: the block is its two zeros
    return true;
  }
  for (size_t i = 0; i + 1 < kMaxEnvironmentBytes; ++i) {
    uint8_t byte = PeekByte(segment, uint16_t(i));
    strings->push_back(byte);
    if (i == 0 && byte == 0) {
      strings->push_back(0);
      return true;
    }
    if (byte == 0 && i > 0 && (*strings)[i - 1] == 0) return true;
  }
  return false;
}

// What the child's environment block holds: the strings, the count word
// and the program's full name.
std::vector<uint8_t> ChildEnvironment(std::vector<uint8_t> strings, const std::string& fullName) {
  strings.push_back(uint8_t(kEnvironmentStringCount & 0xFF));
  strings.push_back(uint8_t(kEnvironmentStringCount >> 8));
  strings.insert(strings.end(), fullName.begin(), fullName.end());
  strings.push_back(0);
  return strings;
}

void CopyBlock(FarPtr from, uint16_t toSegment, uint16_t toOffset, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    PokeByte(toSegment, uint16_t(toOffset + i), PeekByte(from.segment, uint16_t(from.offset + i)));
  }
}

bool IsNull(FarPtr p) { return p.segment == 0 && p.offset == 0; }

// A control block from the parameter block; none given leaves it blank.
void PutFcb(FarPtr from, uint16_t psp, uint16_t at) {
  if (!IsNull(from)) return CopyBlock(from, psp, at, kFcbCopyBytes);
  for (uint16_t i = 0; i < kFcbNameBytes; ++i) PokeByte(psp, uint16_t(at + 1 + i), ' ');
}

void PutTail(FarPtr from, uint16_t psp) {
  if (!IsNull(from)) return CopyBlock(from, psp, kPspCommandTail, kTailBytes);
  PokeByte(psp, kPspCommandTail, 0);
  PokeByte(psp, kPspCommandTail + 1, kCr);
}

std::string BaseNameOf(const std::string& fullName) {
  std::string base = fullName.substr(fullName.find_last_of('\\') + 1);
  return base.substr(0, base.find('.'));
}

struct ParentState {
  uint16_t psp = 0;
  FarPtr dta{};
};

// Everything the child leaves behind goes; the parent runs again.
void EndChild(uint16_t child, const ParentState& parent) {
  DosState& dos = Dos();
  CloseAllHandles(child);
  dos.handleTableBlocks.erase(child);
  SetVector(kTerminateAddressVector, PeekFarPtr(child, kPspTerminateAddress));
  SetVector(kCtrlBreakVector, PeekFarPtr(child, kPspCtrlBreakAddress));
  SetVector(kCriticalErrorVector, PeekFarPtr(child, kPspCriticalErrorAddress));
  FreeBlocksOwnedBy(child);
  dos.currentPsp = parent.psp;
  dos.dta = parent.dta;
}

// Runs the child to its end; its return code is left for 4Dh.
void RunChild(NativeProgramMain main, uint16_t child, const ParentState& parent) {
  DosState& dos = Dos();
  dos.currentPsp = child;
  dos.dta = FarPtr{child, kPspCommandTail};
  try {
    uint8_t code = main(child);
    dos.returnCode = uint16_t((kEndNormal << 8) | code);
  } catch (const ProgramExit&) {
    // 4Ch (or a break) inside: EndProgram kept the code and the type.
  } catch (...) {
    // Not an end of the child (the whole program is stopping): the parent
    // gets its state back before the unwinding goes on.
    EndChild(child, parent);
    throw;
  }
  EndChild(child, parent);
}

}  // namespace

void DosExec(Regs& regs) {
  if (regs.al() != kLoadAndExecute) return FailCall(regs, kErrInvalidFunction);
  std::string name;
  if (!NameAt(regs, regs.ds, regs.dx, &name)) return;
  std::string fullName;
  std::string image;
  DosError error = ReadImage(name, &fullName, &image);
  if (error != kErrNone) return FailCall(regs, error);
  NativeProgramMain main = NativeProgramOfImage(image);
  if (main == nullptr) return FailCall(regs, kErrInvalidFormat);

  DosState& dos = Dos();
  ParentState parent{dos.currentPsp, dos.dta};
  uint16_t block = regs.es;
  uint16_t given = PeekWord(block, uint16_t(regs.bx + kExecEnvironment));
  uint16_t source = given != kInheritEnvironment
                        ? given
                        : (parent.psp != 0 ? PeekWord(parent.psp, kPspEnvironment) : 0);
  std::vector<uint8_t> strings;
  if (!EnvironmentStrings(source, &strings)) return FailCall(regs, kErrInvalidEnvironment);
  std::vector<uint8_t> environment = ChildEnvironment(std::move(strings), fullName);

  uint16_t envParagraphs = uint16_t((environment.size() + kParagraphBytes - 1) / kParagraphBytes);
  uint16_t largest = 0;
  uint16_t envSegment = AllocateBlock(envParagraphs, kDosOwner, &largest);
  if (envSegment == 0) return FailCall(regs, kErrNotEnoughMemory);
  // As for a .COM file: the PSP, the image and a stack behind it.
  uint16_t needed = uint16_t(
      kPspParagraphs + (image.size() + kParagraphBytes - 1) / kParagraphBytes + kStackParagraphs);
  AllocateBlock(kLargestPossible, kDosOwner, &largest);
  uint16_t childParagraphs = largest;
  uint16_t child =
      childParagraphs >= needed ? AllocateBlock(childParagraphs, kDosOwner, &largest) : 0;
  if (child == 0) {
    FreeBlock(envSegment);
    AllocateBlock(kLargestPossible, kDosOwner, &largest);  // joins it to the free block behind
    return FailCall(regs, kErrNotEnoughMemory);
  }
  CopyToMemory(envSegment, 0, environment.data(), uint32_t(environment.size()));
  SetBlockOwner(envSegment, child);
  SetBlockOwner(child, child);
  if (TheMachine().config.dosMajor >= kFirstDosWithBlockNames) {
    SetBlockName(envSegment, BaseNameOf(fullName));
    SetBlockName(child, BaseNameOf(fullName));
  }

  // The parameter block is read before the child's memory may cover it.
  FarPtr tail = PeekFarPtr(block, uint16_t(regs.bx + kExecCommandTail));
  FarPtr fcb1 = PeekFarPtr(block, uint16_t(regs.bx + kExecFcb1));
  FarPtr fcb2 = PeekFarPtr(block, uint16_t(regs.bx + kExecFcb2));
  WritePspHeader(child, childParagraphs, envSegment, parent.psp != 0 ? parent.psp : child);
  PutFcb(fcb1, child, kPspFcb1);
  PutFcb(fcb2, child, kPspFcb2);
  PutTail(tail, child);
  CopyToMemory(child, kImageOffset, image.data(), uint32_t(image.size()));
  if (parent.psp != 0) InheritHandles(parent.psp, child);

  RunChild(main, child, parent);
  regs.ax = 0;
  SucceedCall(regs);
}

}  // namespace pc
