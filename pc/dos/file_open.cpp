#include "pc/dos/file_open.h"

#include "pc/dos/critical_error.h"
#include "pc/dos/devices.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/drive_names.h"
#include "pc/dos/handles.h"
#include "pc/dos/share.h"

namespace pc {

namespace {

// Retries a critical-error handler may ask for before the open fails.
constexpr int kMaxCriticalRetries = 100;
constexpr uint8_t kCreateOpenMode = kAccessReadWrite;  // compatibility mode

OpenHow HowOf(CreateKind kind) {
  switch (kind) {
    case CreateKind::kOpenExisting:
      return OpenHow::kExisting;
    case CreateKind::kCreateOrTruncate:
      return OpenHow::kCreateOrTruncate;
    case CreateKind::kCreateNew:
      break;
  }
  return OpenHow::kCreateNew;
}

DosError ShareOrFail(DriveFile& file, uint8_t access, uint8_t sharing, bool readOnly,
                     uint8_t drive) {
  for (int attempt = 0;; ++attempt) {
    ShareOutcome outcome = file.TakeShare(access, sharing, readOnly);
    if (outcome == ShareOutcome::kGranted) return kErrNone;
    if (outcome == ShareOutcome::kDenied) {
      Dos().openDeniedBySharing = true;
      return kErrAccessDenied;
    }
    if (attempt >= kMaxCriticalRetries) return kErrSharingViolation;
    CriticalAnswer answer = RaiseCriticalError(drive, kCriticalSharingViolation,
                                               kCriticalFailAllowed | kCriticalRetryAllowed);
    if (answer != CriticalAnswer::kRetry) return kErrSharingViolation;
  }
}

DosError OpenDevice(NamedDevice device, uint8_t openMode, uint16_t* handle) {
  if (device == NamedDevice::kUnsupported) return kErrAccessDenied;
  int index =
      OpenDeviceEntry(device == NamedDevice::kCon ? DeviceKind::kCon : DeviceKind::kNul, openMode);
  if (index < 0) return kErrTooManyOpenFiles;
  int h = AllocateHandle(uint8_t(index));
  if (h < 0) {
    ReleaseSft(index);
    return kErrTooManyOpenFiles;
  }
  *handle = uint16_t(h);
  return kErrNone;
}

bool HandleTableHasRoom() {
  uint16_t psp = Dos().currentPsp;
  if (psp == 0) return false;
  FarPtr table = PeekFarPtr(psp, kPspHandleTable);
  uint16_t count = PeekWord(psp, kPspHandleCount);
  for (uint16_t h = 0; h < count; ++h) {
    if (PeekByte(table.segment, uint16_t(table.offset + h)) == kFreeHandle) return true;
  }
  return false;
}

}  // namespace

DosError OpenDosFile(const std::string& dosName, uint8_t openMode, CreateKind kind,
                     uint16_t attributes, uint16_t* handle) {
  Dos().openDeniedBySharing = false;
  bool creating = kind != CreateKind::kOpenExisting;
  if (creating) openMode = kCreateOpenMode;
  uint8_t access = AccessOf(openMode);
  uint8_t sharing = SharingOf(openMode);
  if (access > kAccessReadWrite || sharing > kShareDenyNone) return kErrInvalidAccessCode;
  if (creating && (attributes & (kAttrVolume | kAttrDirectory))) return kErrAccessDenied;

  NamedDevice device = DeviceForName(dosName);
  if (device != NamedDevice::kNone) return OpenDevice(device, openMode, handle);

  ResolvedPath path = ResolveDosPath(dosName);
  if (path.error != kErrNone) return path.error;
  if (!path.endsInName) return creating ? kErrPathNotFound : kErrFileNotFound;
  if (path.lastHasWildcard) return creating ? kErrPathNotFound : kErrFileNotFound;
  if (path.isDirectory) return kErrAccessDenied;
  // Only plain files: a host device or pipe is no DOS file (and could block).
  if (path.exists && path.entry.kind != EntryKind::kFile) return kErrAccessDenied;
  if (!path.exists && !creating) return kErrFileNotFound;
  if (path.exists && kind == CreateKind::kCreateNew) return kErrFileExists;
  DosDrive& drive = *path.onDrive;
  bool readOnly = path.exists && drive.ReadOnly(path.components, path.entry);
  if (readOnly && AccessWrites(access)) return kErrAccessDenied;

  int sftIndex = FindFreeSft();
  if (sftIndex < 0 || !HandleTableHasRoom()) return kErrTooManyOpenFiles;

  OpenedFile opened;
  DosError error = drive.Open(path.components, HowOf(kind), access, &opened);
  if (error != kErrNone) return error;
  DosError shared = ShareOrFail(*opened.file, access, sharing, readOnly, path.drive);
  if (shared != kErrNone) return shared;
  if (creating && !opened.created) {
    error = opened.file->Resize(0);
    if (error != kErrNone) return error;
  }
  if (creating && (attributes & kAttrReadOnly)) drive.SetReadOnly(path.components, true);

  SftEntry& e = Dos().sft[sftIndex];
  e = SftEntry{};
  e.refCount = 1;
  e.file = std::move(opened.file);
  e.openMode = openMode;
  e.drive = path.drive;
  e.ownerPsp = Dos().currentPsp;
  int newHandle = AllocateHandle(uint8_t(sftIndex));
  if (newHandle < 0) {
    ReleaseSft(sftIndex);
    return kErrTooManyOpenFiles;
  }
  *handle = uint16_t(newHandle);
  return kErrNone;
}

}  // namespace pc
