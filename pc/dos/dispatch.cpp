// InstallDos and the int 21h dispatcher, with the small services that need
// no file of their own: vectors, version, break flag, list of lists,
// extended error.
#include <array>
#include <random>

#include "pc/core/interrupts.h"
#include "pc/dos/arena.h"
#include "pc/dos/console_device.h"
#include "pc/dos/critical_error.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/drive_names.h"
#include "pc/dos/machine_file_services.h"
#include "pc/dos/machine_log_service.h"
#include "pc/dos/program.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint8_t kTerminateVector = 0x20;
constexpr uint8_t kDosVector = 0x21;
constexpr uint8_t kTerminateAddressVector = 0x22;
constexpr uint8_t kOemMicrosoft = 0xFF;
constexpr uint8_t kGetBreakFlag = 0x00;
constexpr uint8_t kSetBreakFlag = 0x01;
constexpr uint8_t kGetBootDrive = 0x05;
constexpr uint8_t kGetTrueVersion = 0x06;
constexpr uint8_t kVersionFlagsRequest = 0x01;
constexpr uint8_t kNoVersionFlags = 0x00;
constexpr uint8_t kBreakInvalidSubfunction = 0xFF;
// The list of lists: the first memory control block's segment lies in the
// word just before the address 52h returns.
constexpr uint16_t kFirstMcbWord = kListOfListsOffset - 2;
// A disk driver header for the critical-error handler's BP:SI: next driver,
// attributes (block device), strategy, interrupt, units.
constexpr uint16_t kNoNextDriver = 0xFFFF;
constexpr uint16_t kDriverNextOffset = 0;
constexpr uint16_t kDriverNextSegment = 2;
constexpr uint16_t kDriverAttributes = 4;
constexpr uint16_t kDriverUnits = 10;
constexpr uint16_t kBlockDeviceAttributes = 0;
constexpr uint8_t kOneUnit = 1;
// Extended error class, action and locus for 59h.
constexpr uint8_t kClassUnknown = 0x0D;
constexpr uint8_t kActionAbort = 0x04;
constexpr uint8_t kLocusUnknown = 0x01;

using Service = void (*)(Regs&);

void DosSetVector(Regs& regs) {
  SetVector(regs.al(), FarPtr{regs.ds, regs.dx});
  SucceedCall(regs);
}

void DosGetVector(Regs& regs) {
  FarPtr v = GetVector(regs.al());
  regs.es = v.segment;
  regs.bx = v.offset;
  SucceedCall(regs);
}

void DosVersion(Regs& regs) {
  const MachineConfig& config = TheMachine().config;
  // AL = 1 asks for the version flags in BH (none: DOS is not in ROM or HMA).
  uint8_t bh = regs.al() == kVersionFlagsRequest ? kNoVersionFlags : kOemMicrosoft;
  regs.set_al(config.dosMajor);
  regs.set_ah(config.dosMinor);
  regs.set_bh(bh);
  regs.set_bl(0);
  regs.cx = 0;
  SucceedCall(regs);
}

void DosBreakFlag(Regs& regs) {
  DosState& dos = Dos();
  if (regs.al() == kGetBreakFlag) {
    regs.set_dl(dos.breakCheck ? 1 : 0);
  } else if (regs.al() == kSetBreakFlag) {
    dos.breakCheck = regs.dl() != 0;
  } else if (regs.al() == kGetBootDrive) {
    regs.set_dl(kDriveC + 1);
  } else if (regs.al() == kGetTrueVersion) {
    const MachineConfig& config = TheMachine().config;
    regs.set_bl(config.dosMajor);
    regs.set_bh(config.dosMinor);
    regs.dx = 0;
  } else {
    regs.set_al(kBreakInvalidSubfunction);
  }
}

void DosListOfLists(Regs& regs) {
  regs.es = kDosDataSegment;
  regs.bx = kListOfListsOffset;
  SucceedCall(regs);
}

void DosExtendedError(Regs& regs) {
  regs.ax = Dos().lastError;
  regs.set_bh(kClassUnknown);
  regs.set_bl(kActionAbort);
  regs.set_ch(kLocusUnknown);
  SucceedCall(regs);
}

void Unsupported(Regs& regs) { FailCall(regs, kErrInvalidFunction); }

std::array<Service, 256> BuildTable() {
  std::array<Service, 256> table;
  table.fill(Unsupported);
  table[0x00] = DosTerminate;
  table[0x01] = DosReadCharEcho;
  table[0x02] = DosWriteChar;
  table[0x06] = DosDirectConsole;
  table[0x07] = DosReadChar;
  table[0x08] = DosReadChar;
  table[0x09] = DosWriteString;
  table[0x0A] = DosBufferedInput;
  table[0x0B] = DosInputStatus;
  table[0x0E] = DosSelectDrive;
  table[0x19] = DosCurrentDrive;
  table[0x1A] = DosSetDta;
  table[0x25] = DosSetVector;
  table[0x29] = DosParseFcbName;
  table[0x2A] = DosGetDate;
  table[0x2B] = DosSetDate;
  table[0x2C] = DosGetTime;
  table[0x2D] = DosSetTime;
  table[0x2F] = DosGetDta;
  table[0x30] = DosVersion;
  table[0x33] = DosBreakFlag;
  table[0x35] = DosGetVector;
  table[0x36] = DosFreeSpace;
  table[0x39] = DosMakeDirectory;
  table[0x3A] = DosRemoveDirectory;
  table[0x3B] = DosChangeDirectory;
  table[0x3C] = DosCreate;
  table[0x3D] = DosOpen;
  table[0x3E] = DosClose;
  table[0x3F] = DosRead;
  table[0x40] = DosWrite;
  table[0x41] = DosDelete;
  table[0x42] = DosSeek;
  table[0x43] = DosAttributes;
  table[0x44] = DosIoctl;
  table[0x45] = DosDuplicate;
  table[0x46] = DosForceDuplicate;
  table[0x47] = DosCurrentDirectory;
  table[0x48] = DosAllocate;
  table[0x49] = DosFree;
  table[0x4A] = DosResize;
  table[0x4B] = DosExec;
  table[0x4C] = DosTerminate;
  table[0x4D] = DosReturnCode;
  table[0x4E] = DosFindFirst;
  table[0x4F] = DosFindNext;
  table[0x50] = DosSetPsp;
  table[0x51] = DosGetPsp;
  table[0x52] = DosListOfLists;
  table[0x56] = DosRename;
  table[0x57] = DosFileTime;
  table[0x59] = DosExtendedError;
  table[0x5A] = DosCreateUnique;
  table[0x5B] = DosCreateNew;
  table[0x5C] = DosLockRecord;
  table[0x62] = DosGetPsp;
  table[0x67] = DosSetHandleCount;
  table[0x68] = DosCommit;
  return table;
}

void Int21(Regs& regs) {
  static const std::array<Service, 256> table = BuildTable();
  table[regs.ah()](regs);
}

// The defaults a program finds before it installs its own.
void DefaultTerminateAddress(Regs&) {}
void DefaultCtrlBreak(Regs&) { EndProgram(0, kEndCtrlC); }
void DefaultCriticalError(Regs& regs) { regs.set_al(uint8_t(CriticalAnswer::kFail)); }
void Int20(Regs&) { EndProgram(0, kEndNormal); }

void WriteDosData() {
  PokeWord(kDosDataSegment, kFirstMcbWord, kFirstMcbSegment);
  uint16_t header = kDiskDeviceHeaderOffset;
  PokeWord(kDosDataSegment, uint16_t(header + kDriverNextOffset), kNoNextDriver);
  PokeWord(kDosDataSegment, uint16_t(header + kDriverNextSegment), kNoNextDriver);
  PokeWord(kDosDataSegment, uint16_t(header + kDriverAttributes), kBlockDeviceAttributes);
  PokeByte(kDosDataSegment, uint16_t(header + kDriverUnits), kOneUnit);
}

}  // namespace

void InstallDos() {
  DosState& dos = InstallMachinePart(std::make_unique<DosState>());
  dos.dta = FarPtr{kDosDataSegment, kStartupDtaOffset};
  dos.uniqueSeed = std::random_device{}();
  SetUpDrives();
  WriteDosData();
  ResetArena();
  SetVector(kTerminateVector, AllocateNativeStub(Int20, "DOS int 20h"));
  SetVector(kDosVector, AllocateNativeStub(Int21, "DOS int 21h"));
  SetVector(kTerminateAddressVector, AllocateNativeStub(DefaultTerminateAddress, "DOS int 22h"));
  SetVector(kCtrlBreakVector, AllocateNativeStub(DefaultCtrlBreak, "DOS int 23h"));
  SetVector(kCriticalErrorVector, AllocateNativeStub(DefaultCriticalError, "DOS int 24h"));
  InstallMachineFileServices();
  InstallMachineLogService();
}

}  // namespace pc
