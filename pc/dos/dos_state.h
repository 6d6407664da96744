// DOS's own state, kept in the machine: the drive table and current
// directories, the system file table, the current PSP and DTA, the return
// code of the last program, searches in progress and the console's line.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/dos/drive.h"
#include "pc/dos/native_program.h"
#include "pc/dos/served_drive.h"

namespace pc {

constexpr int kDriveCount = 26;
constexpr uint8_t kDriveC = 2;
constexpr int kSftSize = 40;  // as FILES=40

// DOS's data segment, below the memory arena: the list of lists, the
// device header a critical error points at and a DTA of its own.
constexpr uint16_t kDosDataSegment = 0x0070;
constexpr uint16_t kListOfListsOffset = 0x0026;
constexpr uint16_t kDiskDeviceHeaderOffset = 0x0080;
constexpr uint16_t kStartupDtaOffset = 0x0100;  // the DTA before any program is loaded
constexpr uint16_t kFirstMcbSegment = 0x0100;
constexpr uint16_t kTopOfConventionalMemory = 0xA000;

enum class DeviceKind : uint8_t { kNone, kCon, kNul };

// One open file or device, shared by every handle duplicated from it.
struct SftEntry {
  int refCount = 0;  // 0: the entry is free
  DeviceKind device = DeviceKind::kNone;
  std::unique_ptr<DriveFile> file;  // a disk file's open on its drive
  uint8_t openMode = 0;             // the open-mode byte as given (access, sharing, inherit)
  uint32_t position = 0;
  bool written = false;
  bool rawMode = false;  // a device switched to binary by IOCTL
  uint8_t drive = 0;     // 0 = A:
  uint16_t ownerPsp = 0;
  std::vector<std::pair<uint32_t, uint32_t>> lockedRanges;  // offset, length (5Ch)
};

// A find-first in progress; the DTA holds its number and position.
struct SearchRecord {
  uint32_t id = 0;
  uint8_t drive = 0;
  DrivePath folder;
  std::vector<std::string> names;  // matching names as the drive spells them, in the order returned
};

struct DosState : MachinePart {
  std::array<std::shared_ptr<DosDrive>, kDriveCount> drives{};  // none: no such drive
  // Current directory of each drive, as the drive spells its folders.
  std::array<std::vector<std::string>, kDriveCount> currentDirs{};
  uint8_t currentDrive = kDriveC;

  std::array<SftEntry, kSftSize> sft{};

  uint16_t currentPsp = 0;
  FarPtr dta{};
  uint16_t returnCode = 0;  // AH termination type, AL exit code, for 4Dh
  uint16_t lastError = 0;   // extended error of the last failing call
  // The last open failed with 5 because of another open's sharing mode; the
  // extended error then tells so (32).
  bool openDeniedBySharing = false;
  bool breakCheck = false;
  int64_t clockOffsetNs = 0;  // what set date and set time moved the DOS clock by

  std::vector<SearchRecord> searches;
  uint32_t nextSearchId = 1;

  std::string consoleLine;  // cooked console input not yet read
  // Handle tables that 67h placed in blocks of their own, by PSP.
  std::map<uint16_t, uint16_t> handleTableBlocks;
  // The machine's own drive Z: and the programs it runs natively, by the
  // DOS name their image carries.
  std::shared_ptr<ServedDrive> programDrive;
  std::map<std::string, NativeProgramMain> nativePrograms;
  uint32_t uniqueCounter = 0;
  uint32_t uniqueSeed = 0;  // differs between machines, so that their unique names do too
};

// The installed DOS (InstallDos must have run).
DosState& Dos();

// The drive of a drive number (0 = A:), or nullptr when there is none.
DosDrive* DriveOf(uint8_t drive);

}  // namespace pc
