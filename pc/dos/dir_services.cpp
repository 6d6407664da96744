// Drives and directories: current drive, select drive, current directory,
// change, make and remove directory.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/guest_strings.h"
#include "pc/dos/host_path.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint16_t kCurrentDirectoryOk = 0x0100;  // what DOS leaves in AX
// A current directory DOS can state in its 64-byte buffer.
constexpr size_t kMaxCurrentDirectoryChars = 63;
constexpr uint8_t kMinimumLastDrive = 5;  // E:, as with no LASTDRIVE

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
  // A drive with no root leaves the current drive as it was. The call still succeeds, so a program
  // has to ask for the current drive to learn whether the change took.
  if (regs.dl() < kDriveCount && !dos.driveRoots[regs.dl()].empty()) dos.currentDrive = regs.dl();
  uint8_t last = kMinimumLastDrive;
  for (int d = 0; d < kDriveCount; ++d) {
    // The result is a count, one above the highest 0-based drive in use, and at least 5: a highest
    // drive of 2 still gives 5, while 6 gives 7.
    if (!dos.driveRoots[d].empty()) last = std::max<uint8_t>(last, uint8_t(d + 1));
  }
  regs.set_al(last);
  SucceedCall(regs);
}

void DosCurrentDirectory(Regs& regs) {
  DosState& dos = Dos();
  // DL counts from 1 here, with 0 for the current drive, whereas DosSelectDrive counts from 0.
  uint8_t drive = regs.dl() == 0 ? dos.currentDrive : uint8_t(regs.dl() - 1);
  if (drive >= kDriveCount || dos.driveRoots[drive].empty()) {
    return FailCall(regs, kErrInvalidDrive);
  }
  std::string text = DosDirectoryText(dos.currentDirs[drive]);
  // A host folder too deep to state in 64 bytes is refused rather than cut.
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
  // An existing file of that name refuses the call just as an existing folder does.
  if (path.exists) return FailCall(regs, kErrAccessDenied);
  constexpr mode_t kNewFolderMode = 0777;  // narrowed by the host's umask
  if (mkdir(path.hostPath.c_str(), kNewFolderMode) != 0) {
    // The new folder itself is not expected to exist, so ENOENT from mkdir points to a missing
    // parent, which DOS calls a path error.
    return FailCall(regs, errno == ENOENT ? kErrPathNotFound : DosErrorForErrno(errno));
  }
  SucceedCall(regs);
}

void DosRemoveDirectory(Regs& regs) {
  ResolvedPath path;
  DosError e = ExistingFolder(regs, &path);
  if (e != kErrNone) return FailCall(regs, e);
  // Must come before the comparison below: an empty list matches the start of any current
  // directory, and the root would be refused with the other error.
  if (path.components.empty()) return FailCall(regs, kErrAccessDenied);  // a drive's root
  const std::vector<std::string>& current = Dos().currentDirs[path.drive];
  // Refuses the drive's current directory and every folder above it. With GAMES\CHESS current,
  // GAMES and GAMES\CHESS are refused and GAMES\CHESS\SAVE is not. The size test also keeps
  // std::equal from reading past the end of current.
  if (current.size() >= path.components.size() &&
      std::equal(path.components.begin(), path.components.end(), current.begin())) {
    return FailCall(regs, kErrRemoveCurrentDirectory);
  }
  // The host's rmdir removes a folder only when it is empty, so that rule needs no check here.
  if (rmdir(path.hostPath.c_str()) != 0) return FailCall(regs, DosErrorForErrno(errno));
  SucceedCall(regs);
}

}  // namespace pc
