// Files by handle: create, open, close, read, write, seek, delete,
// attributes, rename, date and time, duplication.
#include <cstdio>
#include <ctime>
#include <vector>

#include "pc/core/memory.h"
#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/drive_names.h"
#include "pc/dos/file_io.h"
#include "pc/dos/file_open.h"
#include "pc/dos/file_times.h"
#include "pc/dos/guest_strings.h"
#include "pc/dos/handles.h"
#include "pc/dos/services.h"
#include "pc/dos/share.h"

namespace pc {

namespace {

constexpr uint8_t kSeekFromStart = 0;
constexpr uint8_t kSeekFromCurrent = 1;
constexpr uint8_t kSeekFromEnd = 2;
constexpr uint8_t kGetFunction = 0;
constexpr uint8_t kSetFunction = 1;

void OpenResult(Regs& regs, DosError error, uint16_t handle) {
  if (error != kErrNone) {
    FailCall(regs, error);
    if (Dos().openDeniedBySharing) Dos().lastError = kErrSharingViolation;
    return;
  }
  regs.ax = handle;
  SucceedCall(regs);
}

uint16_t AttributesOf(const ResolvedPath& path) {
  // A folder one may not write in shows read-only, as a file does.
  uint16_t readOnly = path.onDrive->ReadOnly(path.components, path.entry) ? kAttrReadOnly : 0;
  return uint16_t((path.isDirectory ? kAttrDirectory : kAttrArchive) | readOnly);
}

}  // namespace

void SucceedCall(Regs& regs) { regs.set_carry(false); }

bool NameAt(Regs& regs, uint16_t segment, uint16_t offset, std::string* name) {
  std::optional<std::string> text = ReadAsciiz(segment, offset);
  if (!text) {
    FailCall(regs, kErrPathNotFound);
    return false;
  }
  *name = *text;
  return true;
}

bool RefuseFileInUse(Regs& regs, const ResolvedPath& path) {
  if (!path.onDrive->InUse(path.components)) return false;
  FailCall(regs, kErrAccessDenied);
  Dos().lastError = kErrSharingViolation;
  return true;
}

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
    uint32_t seed = uint32_t(time(nullptr)) * kTimeMix + dos.uniqueSeed + ++dos.uniqueCounter;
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

// A drive file's bytes go straight between the drive and the program's
// memory where the range lies in one piece; a device (the console may run
// the screen and keyboard meanwhile) and a range that wraps at 1 MiB go
// through a buffer.
void DosRead(Regs& regs) {
  uint8_t* target = HandleIsDriveFile(regs.bx) ? RangeToCopyIn(regs.ds, regs.dx, regs.cx) : nullptr;
  std::vector<uint8_t> buffer(target ? 0 : regs.cx);
  size_t got = 0;
  DosError e = ReadHandle(regs.bx, target ? target : buffer.data(), regs.cx, &got);
  if (e != kErrNone) return FailCall(regs, e);
  if (!target) CopyToMemory(regs.ds, regs.dx, buffer.data(), uint32_t(got));
  regs.ax = uint16_t(got);
  SucceedCall(regs);
}

void DosWrite(Regs& regs) {
  const uint8_t* source =
      HandleIsDriveFile(regs.bx) ? RangeToCopyOut(regs.ds, regs.dx, regs.cx) : nullptr;
  std::vector<uint8_t> buffer(source ? 0 : regs.cx);
  if (!source) CopyFromMemory(regs.ds, regs.dx, buffer.data(), regs.cx);
  size_t put = 0;
  DosError e = WriteHandle(regs.bx, source ? source : buffer.data(), regs.cx, &put);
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
      if (file->device == DeviceKind::kNone) {
        uint64_t size = 0;
        DosError e = file->file->Size(&size);
        if (e != kErrNone) return FailCall(regs, e);
        base = uint32_t(std::min<uint64_t>(size, kMaxDosFileSize));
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
  // A link is a name only: it goes itself, whatever it leads to (a file, a
  // folder, nothing), so neither a planted link nor a dangling one can stay
  // in the way. What it leads to, its attribute and its opens are let be.
  bool link = path.error == kErrNone && path.endsInName && !path.lastHasWildcard && path.entry.link;
  if (!link) {
    if (e != kErrNone) return FailCall(regs, e);
    if (path.isDirectory || path.onDrive->ReadOnly(path.components, path.entry)) {
      return FailCall(regs, kErrAccessDenied);
    }
    if (RefuseFileInUse(regs, path)) return;
  }
  e = path.onDrive->Delete(path.components);
  if (e != kErrNone) return FailCall(regs, e);
  SucceedCall(regs);
}

void DosAttributes(Regs& regs) {
  std::string name;
  if (!NameAt(regs, regs.ds, regs.dx, &name)) return;
  ResolvedPath path = ResolveDosPath(name);
  if (path.error != kErrNone) return FailCall(regs, path.error);
  if (path.lastHasWildcard || !path.exists) return FailCall(regs, kErrFileNotFound);
  if (regs.al() == kGetFunction) {
    regs.cx = AttributesOf(path);
    regs.ax = regs.cx;
    return SucceedCall(regs);
  }
  if (regs.al() != kSetFunction) return FailCall(regs, kErrInvalidFunction);
  // Drives keep only the read-only bit; the archive, hidden and system bits
  // have nowhere to go and are let be.
  if (regs.cx & (kAttrVolume | kAttrDirectory)) return FailCall(regs, kErrAccessDenied);
  if (path.isDirectory) return SucceedCall(regs);
  DosError e = path.onDrive->SetReadOnly(path.components, regs.cx & kAttrReadOnly);
  if (e != kErrNone) return FailCall(regs, e);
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
  if (RefuseFileInUse(regs, source)) return;
  e = source.onDrive->Rename(source.components, target.components);
  if (e != kErrNone) return FailCall(regs, e);
  SucceedCall(regs);
}

void DosFileTime(Regs& regs) {
  DosError error = kErrNone;
  SftEntry* file = FileOfHandle(regs.bx, &error);
  if (!file) return FailCall(regs, error);
  if (regs.al() == kGetFunction) {
    int64_t when = int64_t(time(nullptr));
    if (file->device == DeviceKind::kNone) file->file->Modified(&when);
    DosStamp stamp = DosStampOf(time_t(when));
    regs.cx = stamp.time;
    regs.dx = stamp.date;
    return SucceedCall(regs);
  }
  if (regs.al() != kSetFunction) return FailCall(regs, kErrInvalidFunction);
  if (file->device != DeviceKind::kNone) return SucceedCall(regs);
  time_t when = HostTimeOf(DosStamp{regs.cx, regs.dx});
  if (when < 0) return FailCall(regs, kErrInvalidData);
  DosError e = file->file->SetModified(int64_t(when));
  if (e != kErrNone) return FailCall(regs, e);
  SucceedCall(regs);
}

void DosCommit(Regs& regs) {
  DosError e = CommitHandle(regs.bx);
  if (e != kErrNone) return FailCall(regs, e);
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
