// Drives and directories: current drive, select drive, current directory,
// change, make and remove directory, free space.
#include <algorithm>

#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/drive_names.h"
#include "pc/dos/guest_strings.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint16_t kCurrentDirectoryOk = 0x0100;  // what DOS leaves in AX
// A current directory DOS can state in its 64-byte buffer.
constexpr size_t kMaxCurrentDirectoryChars = 63;
constexpr uint8_t kMinimumLastDrive = 5;  // E:, as with no LASTDRIVE
// 36h states the room as clusters of 64 sectors of 512 bytes, 16-bit
// counts, as a FAT16 disk gives them: at most about 2 GB.
constexpr uint16_t kSectorBytes = 512;
constexpr uint16_t kSectorsPerCluster = 64;
constexpr uint64_t kClusterBytes = uint64_t(kSectorBytes) * kSectorsPerCluster;
constexpr uint64_t kMostClusters = 0xFFFF;
constexpr uint16_t kInvalidDriveAnswer = 0xFFFF;

uint16_t Clusters(uint64_t bytes) {
  return uint16_t(std::min(bytes / kClusterBytes, kMostClusters));
}

// Joins the parts with backslashes, with no drive and no leading backslash, so a root directory
// gives an empty text.
std::string DosDirectoryText(const std::vector<std::string>& components) {
  std::string text;
  for (const std::string& c : components) {
    if (!text.empty()) text += '\\';
    text += c;
  }
  std::transform(text.begin(), text.end(), text.begin(), DosUpper);
  return text;
}

// A folder that exists, for change and remove directory.
DosError ExistingFolder(Regs& regs, ResolvedPath* path) {
  // A name that cannot be read, an empty one, a wildcard and a plain file all end as path not
  // found; errors from resolving the path are passed on unchanged.
  std::optional<std::string> name = ReadAsciiz(regs.ds, regs.dx);
  if (!name || name->empty()) return kErrPathNotFound;
  *path = ResolveDosPath(*name);
  if (path->error != kErrNone) return path->error;
  if (path->lastHasWildcard || !path->exists || !path->isDirectory) return kErrPathNotFound;
  return kErrNone;
}

}  // namespace

void DosCurrentDrive(Regs& regs) {
  regs.set_al(Dos().currentDrive);
  SucceedCall(regs);
}

void DosSelectDrive(Regs& regs) {
  DosState& dos = Dos();
  if (DriveOf(regs.dl())) dos.currentDrive = regs.dl();
  uint8_t last = kMinimumLastDrive;
  for (int d = 0; d < kDriveCount; ++d) {
    if (dos.drives[d]) last = std::max<uint8_t>(last, uint8_t(d + 1));
  }
  regs.set_al(last);
  SucceedCall(regs);
}

void DosCurrentDirectory(Regs& regs) {
  DosState& dos = Dos();
  uint8_t drive = regs.dl() == 0 ? dos.currentDrive : uint8_t(regs.dl() - 1);
  if (!DriveOf(drive)) return FailCall(regs, kErrInvalidDrive);
  std::string text = DosDirectoryText(dos.currentDirs[drive]);
  // A folder too deep to state in 64 bytes is refused rather than cut.
  if (text.size() > kMaxCurrentDirectoryChars) return FailCall(regs, kErrPathNotFound);
  WriteAsciiz(regs.ds, regs.si, text);
  regs.ax = kCurrentDirectoryOk;
  SucceedCall(regs);
}

void DosChangeDirectory(Regs& regs) {
  ResolvedPath path;
  DosError e = ExistingFolder(regs, &path);
  if (e != kErrNone) return FailCall(regs, e);
  // Each drive has its own current directory, so a path on another drive changes that drive's
  // directory and leaves the current drive selected.
  Dos().currentDirs[path.drive] = path.components;
  SucceedCall(regs);
}

void DosMakeDirectory(Regs& regs) {
  std::optional<std::string> name = ReadAsciiz(regs.ds, regs.dx);
  if (!name) return FailCall(regs, kErrPathNotFound);
  ResolvedPath path = ResolveDosPath(*name);
  if (path.error != kErrNone) return FailCall(regs, path.error);
  if (!path.endsInName || path.lastHasWildcard) return FailCall(regs, kErrPathNotFound);
  if (path.exists) return FailCall(regs, kErrAccessDenied);
  DosError e = path.onDrive->MakeFolder(path.components);
  if (e != kErrNone) return FailCall(regs, e);
  SucceedCall(regs);
}

void DosRemoveDirectory(Regs& regs) {
  ResolvedPath path;
  DosError e = ExistingFolder(regs, &path);
  if (e != kErrNone) return FailCall(regs, e);
  if (path.components.empty()) return FailCall(regs, kErrAccessDenied);  // a drive's root
  const std::vector<std::string>& current = Dos().currentDirs[path.drive];
  if (current.size() >= path.components.size() &&
      std::equal(path.components.begin(), path.components.end(), current.begin())) {
    return FailCall(regs, kErrRemoveCurrentDirectory);
  }
  e = path.onDrive->RemoveFolder(path.components);
  if (e != kErrNone) return FailCall(regs, e);
  SucceedCall(regs);
}

void DosFreeSpace(Regs& regs) {
  uint8_t number = regs.dl() == 0 ? Dos().currentDrive : uint8_t(regs.dl() - 1);
  DosDrive* drive = DriveOf(number);
  DriveSpace space;
  if (!drive || drive->FreeSpace(&space) != kErrNone) {
    regs.ax = kInvalidDriveAnswer;
    return;
  }
  regs.ax = kSectorsPerCluster;
  regs.bx = Clusters(space.freeBytes);
  regs.cx = kSectorBytes;
  regs.dx = Clusters(space.totalBytes);
}

}  // namespace pc
