// Files by handle: create, open, close, read, write, seek, delete,
// attributes, rename, date and time, duplication.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "pc/core/memory.h"
#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/file_io.h"
#include "pc/dos/file_open.h"
#include "pc/dos/file_times.h"
#include "pc/dos/guest_strings.h"
#include "pc/dos/handles.h"
#include "pc/dos/host_path.h"
#include "pc/dos/services.h"
#include "pc/dos/share.h"

namespace pc {

namespace {

constexpr uint8_t kSeekFromStart = 0;
constexpr uint8_t kSeekFromCurrent = 1;
constexpr uint8_t kSeekFromEnd = 2;
constexpr uint8_t kGetFunction = 0;
constexpr uint8_t kSetFunction = 1;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;

void OpenResult(Regs& regs, DosError error, uint16_t handle) {
  if (error != kErrNone) {
    FailCall(regs, error);
    if (Dos().openDeniedBySharing) Dos().lastError = kErrSharingViolation;
    return;
  }
  regs.ax = handle;
  SucceedCall(regs);
}

// The name at DS:DX, or an error already set in regs.
bool NameAt(Regs& regs, uint16_t segment, uint16_t offset, std::string* name) {
  std::optional<std::string> text = ReadAsciiz(segment, offset);
  if (!text) {
    FailCall(regs, kErrPathNotFound);
    return false;
  }
  *name = *text;
  return true;
}

uint16_t AttributesOf(const std::string& hostPath, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttrDirectory;
  return uint16_t(kAttrArchive | (HostReadOnly(hostPath) ? kAttrReadOnly : 0));
}

// A path that must name an existing file for delete and rename.
DosError ExistingFile(const std::string& name, ResolvedPath* path) {
  *path = ResolveDosPath(name);
  if (path->error != kErrNone) return path->error;
  if (!path->endsInName || path->lastHasWildcard || !path->exists) return kErrFileNotFound;
  return kErrNone;
}

}  // namespace

void SucceedCall(Regs& regs) { regs.set_carry(false); }

void FailCall(Regs& regs, DosError error) {
  regs.ax = error;
  regs.set_carry(true);
  Dos().lastError = error;
}

void DosCreate(Regs& regs) {
  std::string name;
  if (!NameAt(regs, regs.ds, regs.dx, &name)) return;
  uint16_t handle = 0;
  DosError e = OpenDosFile(name, 0, CreateKind::kCreateOrTruncate, regs.cx, &handle);
  OpenResult(regs, e, handle);
}

void DosCreateNew(Regs& regs) {
  std::string name;
  if (!NameAt(regs, regs.ds, regs.dx, &name)) return;
  uint16_t handle = 0;
  DosError e = OpenDosFile(name, 0, CreateKind::kCreateNew, regs.cx, &handle);
  OpenResult(regs, e, handle);
}

void DosCreateUnique(Regs& regs) {
  std::string folder;
  if (!NameAt(regs, regs.ds, regs.dx, &folder)) return;
  if (!folder.empty() && !IsPathSeparator(folder.back()) && folder.back() != ':') folder += '\\';
  DosState& dos = Dos();
  constexpr int kMaxUniqueAttempts = 1000;
  constexpr uint32_t kTimeMix = 2654435761u;  // spreads the clock over the name
  for (int attempt = 0; attempt < kMaxUniqueAttempts; ++attempt) {
    uint32_t seed = uint32_t(time(nullptr)) * kTimeMix + uint32_t(getpid()) + ++dos.uniqueCounter;
    char unique[9];
    snprintf(unique, sizeof unique, "%08X", seed);
    uint16_t handle = 0;
    DosError e = OpenDosFile(folder + unique, 0, CreateKind::kCreateNew, regs.cx, &handle);
    if (e == kErrFileExists) continue;
    if (e == kErrNone) WriteAsciiz(regs.ds, regs.dx, folder + unique);
    return OpenResult(regs, e, handle);
  }
  FailCall(regs, kErrAccessDenied);
}

void DosOpen(Regs& regs) {
  std::string name;
  if (!NameAt(regs, regs.ds, regs.dx, &name)) return;
  uint16_t handle = 0;
  DosError e = OpenDosFile(name, regs.al(), CreateKind::kOpenExisting, 0, &handle);
  OpenResult(regs, e, handle);
}

void DosClose(Regs& regs) {
  DosError e = CloseHandle(regs.bx);
  if (e != kErrNone) return FailCall(regs, e);
  SucceedCall(regs);
}

void DosRead(Regs& regs) {
  std::vector<uint8_t> buffer(regs.cx);
  size_t got = 0;
  DosError e = ReadHandle(regs.bx, buffer.data(), buffer.size(), &got);
  if (e != kErrNone) return FailCall(regs, e);
  CopyToMemory(regs.ds, regs.dx, buffer.data(), uint32_t(got));
  regs.ax = uint16_t(got);
  SucceedCall(regs);
}

void DosWrite(Regs& regs) {
  std::vector<uint8_t> buffer(regs.cx);
  CopyFromMemory(regs.ds, regs.dx, buffer.data(), regs.cx);
  size_t put = 0;
  DosError e = WriteHandle(regs.bx, buffer.data(), buffer.size(), &put);
  if (e != kErrNone) return FailCall(regs, e);
  regs.ax = uint16_t(put);
  SucceedCall(regs);
}

void DosSeek(Regs& regs) {
  DosError error = kErrNone;
  SftEntry* file = FileOfHandle(regs.bx, &error);
  if (!file) return FailCall(regs, error);
  uint32_t offset = (uint32_t(regs.cx) << 16) | regs.dx;
  uint32_t base = 0;
  switch (regs.al()) {
    case kSeekFromStart:
      break;
    case kSeekFromCurrent:
      base = file->position;
      break;
    case kSeekFromEnd: {
      struct stat st;
      if (file->device == DeviceKind::kNone) {
        if (fstat(file->fd, &st) != 0) return FailCall(regs, DosErrorForErrno(errno));
        base = uint32_t(std::min<off_t>(st.st_size, kMaxDosFileSize));
      }
      break;
    }
    default:
      return FailCall(regs, kErrInvalidFunction);
  }
  // The pointer wraps at 32 bits; a position before the start is allowed and
  // later reads and writes there fail, as on DOS.
  uint32_t position = file->device == DeviceKind::kNone ? base + offset : 0;
  file->position = position;
  regs.dx = uint16_t(position >> 16);
  regs.ax = uint16_t(position);
  SucceedCall(regs);
}

void DosDelete(Regs& regs) {
  std::string name;
  if (!NameAt(regs, regs.ds, regs.dx, &name)) return;
  ResolvedPath path;
  DosError e = ExistingFile(name, &path);
  if (e != kErrNone) return FailCall(regs, e);
  if (path.isDirectory || HostReadOnly(path.hostPath)) return FailCall(regs, kErrAccessDenied);
  if (FileIsOpenElsewhere(path.hostPath.c_str())) {
    FailCall(regs, kErrAccessDenied);
    Dos().lastError = kErrSharingViolation;
    return;
  }
  if (unlink(path.hostPath.c_str()) != 0) return FailCall(regs, DosErrorForErrno(errno));
  SucceedCall(regs);
}

void DosAttributes(Regs& regs) {
  std::string name;
  if (!NameAt(regs, regs.ds, regs.dx, &name)) return;
  ResolvedPath path = ResolveDosPath(name);
  if (path.error != kErrNone) return FailCall(regs, path.error);
  if (path.lastHasWildcard || !path.exists) return FailCall(regs, kErrFileNotFound);
  struct stat st;
  if (stat(path.hostPath.c_str(), &st) != 0) return FailCall(regs, DosErrorForErrno(errno));
  if (regs.al() == kGetFunction) {
    regs.cx = AttributesOf(path.hostPath, st);
    regs.ax = regs.cx;
    return SucceedCall(regs);
  }
  if (regs.al() != kSetFunction) return FailCall(regs, kErrInvalidFunction);
  // The host keeps only the read-only bit (as its write permission); the
  // archive, hidden and system bits have nowhere to go and are let be.
  if (regs.cx & (kAttrVolume | kAttrDirectory)) return FailCall(regs, kErrAccessDenied);
  if (S_ISDIR(st.st_mode)) return SucceedCall(regs);
  mode_t mode = st.st_mode & kPermissionBits;
  mode = (regs.cx & kAttrReadOnly) ? (mode & ~kWriteBits) : (mode | S_IWUSR);
  if (chmod(path.hostPath.c_str(), mode) != 0) return FailCall(regs, DosErrorForErrno(errno));
  SucceedCall(regs);
}

void DosRename(Regs& regs) {
  std::string from, to;
  if (!NameAt(regs, regs.ds, regs.dx, &from) || !NameAt(regs, regs.es, regs.di, &to)) return;
  ResolvedPath source;
  DosError e = ExistingFile(from, &source);
  if (e != kErrNone) return FailCall(regs, e);
  ResolvedPath target = ResolveDosPath(to);
  if (target.error != kErrNone) return FailCall(regs, target.error);
  if (!target.endsInName || target.lastHasWildcard) return FailCall(regs, kErrPathNotFound);
  if (target.drive != source.drive) return FailCall(regs, kErrNotSameDevice);
  if (target.exists) return FailCall(regs, kErrAccessDenied);
  if (FileIsOpenElsewhere(source.hostPath.c_str())) {
    FailCall(regs, kErrAccessDenied);
    Dos().lastError = kErrSharingViolation;
    return;
  }
  if (rename(source.hostPath.c_str(), target.hostPath.c_str()) != 0) {
    return FailCall(regs, DosErrorForErrno(errno));
  }
  SucceedCall(regs);
}

void DosFileTime(Regs& regs) {
  DosError error = kErrNone;
  SftEntry* file = FileOfHandle(regs.bx, &error);
  if (!file) return FailCall(regs, error);
  if (regs.al() == kGetFunction) {
    time_t when = time(nullptr);
    struct stat st;
    if (file->device == DeviceKind::kNone && fstat(file->fd, &st) == 0) when = st.st_mtime;
    DosStamp stamp = DosStampOf(when);
    regs.cx = stamp.time;
    regs.dx = stamp.date;
    return SucceedCall(regs);
  }
  if (regs.al() != kSetFunction) return FailCall(regs, kErrInvalidFunction);
  if (file->device != DeviceKind::kNone) return SucceedCall(regs);
  time_t when = HostTimeOf(DosStamp{regs.cx, regs.dx});
  if (when < 0) return FailCall(regs, kErrInvalidData);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  if (futimens(file->fd, times) != 0) return FailCall(regs, DosErrorForErrno(errno));
  SucceedCall(regs);
}

void DosDuplicate(Regs& regs) {
  int index = SftIndexOfHandle(regs.bx);
  if (index < 0) return FailCall(regs, kErrInvalidHandle);
  int handle = AllocateHandle(uint8_t(index));
  if (handle < 0) return FailCall(regs, kErrTooManyOpenFiles);
  ++Dos().sft[index].refCount;
  regs.ax = uint16_t(handle);
  SucceedCall(regs);
}

void DosForceDuplicate(Regs& regs) {
  int index = SftIndexOfHandle(regs.bx);
  if (index < 0) return FailCall(regs, kErrInvalidHandle);
  uint16_t psp = Dos().currentPsp;
  if (regs.cx >= PeekWord(psp, kPspHandleCount)) return FailCall(regs, kErrInvalidHandle);
  if (regs.cx == regs.bx) return SucceedCall(regs);
  if (SftIndexOfHandle(regs.cx) >= 0) CloseHandle(regs.cx);
  FarPtr table = PeekFarPtr(psp, kPspHandleTable);
  PokeByte(table.segment, uint16_t(table.offset + regs.cx), uint8_t(index));
  ++Dos().sft[index].refCount;
  SucceedCall(regs);
}

}  // namespace pc
