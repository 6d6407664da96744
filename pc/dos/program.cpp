// Loading the program (environment block, PSP, command tail, standard
// handles) and ending it.
#include "pc/dos/program.h"

#include <algorithm>

#include "pc/core/interrupts.h"
#include "pc/core/program_exit.h"
#include "pc/dos/arena.h"
#include "pc/dos/devices.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/fcb.h"
#include "pc/dos/handles.h"
#include "pc/dos/services.h"
#include "pc/dos/share.h"

namespace pc {

namespace {

constexpr uint8_t kIntOpcode = 0xCD;
constexpr uint8_t kTerminateVector = 0x20;
constexpr uint8_t kDosVector = 0x21;
constexpr uint8_t kTerminateAddressVector = 0x22;
constexpr uint8_t kCtrlBreakVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint8_t kTerminateWithCode = 0x4C;
constexpr uint16_t kLargestPossible = 0xFFFF;
constexpr uint8_t kFirstDosWithBlockNames = 4;
constexpr uint8_t kRetfOpcode = 0xCB;
constexpr uint8_t kCr = 0x0D;
constexpr uint16_t kParagraphBytes = 16;
constexpr size_t kMaxEnvironmentBytes = 32768;
constexpr uint16_t kEnvironmentStringCount = 1;  // the word before the program's path
constexpr int kStandardHandles = 3;
constexpr std::string_view kComspecName = "COMSPEC";
// The command interpreter the machine serves on its own drive.
constexpr std::string_view kDefaultComspec = "COMSPEC=Z:\\COMMAND.COM";
constexpr std::string_view kDefaultProgramName = "PROGRAM.EXE";

bool HasVariable(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    size_t eq = entry.find('=');
    if (eq != std::string::npos && EqualsCaseBlind(std::string_view(entry).substr(0, eq), name)) {
      return true;
    }
  }
  return false;
}

// The program's full DOS name, as DOS writes it after the environment.
std::string FullDosName(const std::vector<std::string>& args) {
  DosState& dos = Dos();
  std::string given = args.empty() || args[0].empty() ? std::string(kDefaultProgramName) : args[0];
  DosPathParts parts = ParseDosPath(given, dos.currentDrive, dos.currentDirs);
  if (parts.error != kErrNone || parts.components.empty()) {
    parts = ParseDosPath(kDefaultProgramName, dos.currentDrive, dos.currentDirs);
  }
  std::string full(1, char('A' + parts.drive));
  full += ":";
  for (const std::string& c : parts.components) full += "\\" + c;
  std::transform(full.begin(), full.end(), full.begin(), DosUpper);
  return full;
}

// The file name without folder and extension, for the control block.
std::string ProgramNameOf(const std::string& fullName) {
  std::string base = fullName.substr(fullName.find_last_of('\\') + 1);
  return base.substr(0, base.find('.'));
}

std::vector<uint8_t> BuildEnvironment(const std::vector<std::string>& environment,
                                      const std::string& programName) {
  std::vector<std::string> strings;
  if (!HasVariable(environment, kComspecName)) strings.emplace_back(kDefaultComspec);
  for (const std::string& entry : environment) {
    // A zero inside would end the block early; an empty string would too.
    std::string text = entry.substr(0, entry.find('\0'));
    if (!text.empty()) strings.push_back(text);
  }
  std::vector<uint8_t> block;
  size_t tailBytes = 1 + 2 + programName.size() + 1;
  for (const std::string& s : strings) {
    if (block.size() + s.size() + 1 + tailBytes > kMaxEnvironmentBytes) break;
    block.insert(block.end(), s.begin(), s.end());
    block.push_back(0);
  }
  block.push_back(0);
  block.push_back(uint8_t(kEnvironmentStringCount & 0xFF));
  block.push_back(uint8_t(kEnvironmentStringCount >> 8));
  block.insert(block.end(), programName.begin(), programName.end());
  block.push_back(0);
  return block;
}

std::string CommandTail(const std::vector<std::string>& args) {
  std::string tail;
  for (size_t i = 1; i < args.size(); ++i) tail += " " + args[i];
  return tail;
}

void FillPsp(uint16_t psp, uint16_t pspParagraphs, uint16_t environment, uint16_t parent,
             const std::vector<std::string>& args) {
  WritePspHeader(psp, pspParagraphs, environment, parent);

  // The two file control blocks from the first two arguments.
  size_t used = 0;
  std::string first = args.size() > 1 ? args[1] : std::string();
  std::string second = args.size() > 2 ? args[2] : std::string();
  ParseNameIntoFcb(first, kFcbSkipLeadingSeparators, psp, kPspFcb1, &used);
  ParseNameIntoFcb(second, kFcbSkipLeadingSeparators, psp, kPspFcb2, &used);

  std::string tail = CommandTail(args);
  PokeByte(psp, kPspCommandTail, uint8_t(tail.size()));
  CopyToMemory(psp, kPspCommandTail + 1, tail.data(), uint32_t(tail.size()));
  PokeByte(psp, uint16_t(kPspCommandTail + 1 + tail.size()), kCr);
}

}  // namespace

void WritePspHeader(uint16_t psp, uint16_t pspParagraphs, uint16_t environment, uint16_t parent) {
  for (uint16_t i = 0; i < kPspParagraphs * kParagraphBytes; ++i) PokeByte(psp, i, 0);
  PokeByte(psp, kPspInt20, kIntOpcode);
  PokeByte(psp, kPspInt20 + 1, kTerminateVector);
  PokeWord(psp, kPspTopOfMemory, uint16_t(psp + pspParagraphs));
  PokeFarPtr(psp, kPspTerminateAddress, GetVector(kTerminateAddressVector));
  PokeFarPtr(psp, kPspCtrlBreakAddress, GetVector(kCtrlBreakVector));
  PokeFarPtr(psp, kPspCriticalErrorAddress, GetVector(kCriticalErrorVector));
  PokeWord(psp, kPspParent, parent);
  for (uint16_t h = 0; h < kOwnHandleTableSize; ++h) {
    PokeByte(psp, uint16_t(kPspOwnHandleTable + h), kFreeHandle);
  }
  PokeWord(psp, kPspEnvironment, environment);
  PokeWord(psp, kPspHandleCount, kOwnHandleTableSize);
  PokeFarPtr(psp, kPspHandleTable, FarPtr{psp, kPspOwnHandleTable});
  PokeByte(psp, kPspDosCall, kIntOpcode);
  PokeByte(psp, kPspDosCall + 1, kDosVector);
  PokeByte(psp, kPspDosCall + 2, kRetfOpcode);
}

void InheritHandles(uint16_t parent, uint16_t child) {
  FarPtr table = PeekFarPtr(parent, kPspHandleTable);
  uint16_t count = std::min(PeekWord(parent, kPspHandleCount), kOwnHandleTableSize);
  for (uint16_t h = 0; h < count; ++h) {
    uint8_t index = PeekByte(table.segment, uint16_t(table.offset + h));
    if (index >= kSftSize) continue;
    SftEntry& e = Dos().sft[index];
    if (e.refCount == 0 || (e.openMode & kInheritBit)) continue;
    ++e.refCount;
    PokeByte(child, uint16_t(kPspOwnHandleTable + h), index);
  }
}

uint16_t CurrentPsp() { return Dos().currentPsp; }

PlacedProgram PlaceProgram(const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, uint16_t parentPsp) {
  DosState& dos = Dos();
  PlacedProgram placed;
  if (CommandTailChars(args) > kMaxCommandTailChars) {
    placed.error = kErrInvalidData;
    return placed;
  }
  std::string fullName = FullDosName(args);
  std::vector<uint8_t> envBlock = BuildEnvironment(environment, fullName);
  uint16_t envParagraphs = uint16_t((envBlock.size() + kParagraphBytes - 1) / kParagraphBytes);
  uint16_t largest = 0;
  uint16_t envSegment = AllocateBlock(envParagraphs, kDosOwner, &largest);
  if (envSegment == 0) {
    placed.error = kErrNotEnoughMemory;
    return placed;
  }
  AllocateBlock(kLargestPossible, kDosOwner, &largest);
  uint16_t psp = largest >= kPspParagraphs ? AllocateBlock(largest, kDosOwner, &largest) : 0;
  if (psp == 0) {
    FreeBlock(envSegment);
    placed.error = kErrNotEnoughMemory;
    return placed;
  }
  CopyToMemory(envSegment, 0, envBlock.data(), uint32_t(envBlock.size()));
  SetBlockOwner(envSegment, psp);
  SetBlockOwner(psp, psp);
  if (TheMachine().config.dosMajor >= kFirstDosWithBlockNames) {
    std::string name = ProgramNameOf(fullName);
    SetBlockName(envSegment, name);
    SetBlockName(psp, name);
  }
  uint16_t pspParagraphs = PeekWord(uint16_t(psp - 1), kMcbSize);
  FillPsp(psp, pspParagraphs, envSegment, parentPsp == 0 ? psp : parentPsp, args);

  if (parentPsp == 0) {
    int con = OpenDeviceEntry(DeviceKind::kCon, kAccessReadWrite);
    dos.sft[con].refCount = kStandardHandles;
    dos.sft[con].ownerPsp = psp;
    for (int h = 0; h < kStandardHandles; ++h) {
      PokeByte(psp, uint16_t(kPspOwnHandleTable + h), uint8_t(con));
    }
  } else {
    InheritHandles(parentPsp, psp);
  }
  placed.psp = psp;
  placed.environment = envSegment;
  return placed;
}

size_t CommandTailChars(const std::vector<std::string>& args) { return CommandTail(args).size(); }

bool LoadProgram(const std::vector<std::string>& args,
                 const std::vector<std::string>& environment) {
  // A cut tail could run something other than what was asked.
  if (CommandTailChars(args) > kMaxCommandTailChars) return false;
  DosState& dos = Dos();
  CloseAllHandles(dos.currentPsp);
  dos.consoleLine.clear();
  ResetArena();
  PlacedProgram placed = PlaceProgram(args, environment, 0);
  dos.currentPsp = placed.psp;
  dos.dta = FarPtr{placed.psp, kPspCommandTail};
  dos.returnCode = 0;
  return true;
}

void EndProgram(uint8_t exitCode, uint8_t terminationType) {
  DosState& dos = Dos();
  CloseAllHandles(dos.currentPsp);
  dos.returnCode = uint16_t((terminationType << 8) | exitCode);
  // The end returns to the parent, which runs with interrupts enabled; the
  // throw passes by the interrupt entry that would have restored the flag.
  TheCpu().interruptFlag = true;
  throw ProgramExit{exitCode};
}

void DosTerminate(Regs& regs) {
  uint8_t code = regs.ah() == kTerminateWithCode ? regs.al() : 0;
  EndProgram(code, kEndNormal);
}

void DosReturnCode(Regs& regs) {
  // DOS hands the code out once.
  regs.ax = Dos().returnCode;
  Dos().returnCode = 0;
  SucceedCall(regs);
}

void DosGetPsp(Regs& regs) {
  regs.bx = Dos().currentPsp;
  SucceedCall(regs);
}

void DosSetPsp(Regs& regs) {
  Dos().currentPsp = regs.bx;
  SucceedCall(regs);
}

}  // namespace pc
