#include "pc/dos/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pc/dos/critical_error.h"
#include "pc/dos/devices.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/handles.h"
#include "pc/dos/host_path.h"
#include "pc/dos/share.h"

namespace pc {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the host's umask
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
// Retries a critical-error handler may ask for before the open fails.
constexpr int kMaxCriticalRetries = 100;
constexpr uint8_t kCreateOpenMode = kAccessReadWrite;  // compatibility mode

struct HostOpen {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  bool created = false;
  int error = 0;
};

// The descriptor is opened for reading and writing where the host allows it,
// so that it can carry the sharing locks; DOS's own access mode is kept in
// the SFT and checked on each read and write.
HostOpen OpenHost(const std::string& path, uint8_t access, CreateKind kind) {
  HostOpen h;
  int flags = O_CLOEXEC;
  if (kind != CreateKind::kOpenExisting) {
    h.fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, kNewFileMode);
    if (h.fd >= 0) {
      h.readable = h.writable = h.created = true;
      return h;
    }
    if (errno != EEXIST || kind == CreateKind::kCreateNew) {
      h.error = errno;
      return h;
    }
  }
  h.fd = open(path.c_str(), O_RDWR | flags);
  if (h.fd >= 0) {
    h.readable = h.writable = true;
    return h;
  }
  if (errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY) {
    h.error = errno;
    return h;
  }
  bool reads = AccessReads(access) && kind == CreateKind::kOpenExisting;
  h.fd = open(path.c_str(), (reads ? O_RDONLY : O_WRONLY) | flags);
  if (h.fd < 0) {
    h.error = errno;
    return h;
  }
  h.readable = reads;
  h.writable = !reads;
  return h;
}

DosError ShareOrFail(const HostOpen& h, uint8_t access, uint8_t sharing, bool readOnly,
                     uint8_t drive) {
  for (int attempt = 0;; ++attempt) {
    ShareOutcome outcome = AcquireShare(h.fd, h.readable, h.writable, access, sharing, readOnly);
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

bool HostReadOnly(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) return true;
  return access(hostPath.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
}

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
  struct stat st;
  if (path.exists && (stat(path.hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
    return kErrAccessDenied;
  }
  if (!path.exists && !creating) return kErrFileNotFound;
  if (path.exists && kind == CreateKind::kCreateNew) return kErrFileExists;
  bool readOnly = path.exists && HostReadOnly(path.hostPath);
  if (readOnly && AccessWrites(access)) return kErrAccessDenied;

  int sftIndex = FindFreeSft();
  if (sftIndex < 0 || !HandleTableHasRoom()) return kErrTooManyOpenFiles;

  HostOpen h = OpenHost(path.hostPath, access, kind);
  if (h.fd < 0) {
    if (h.error == EEXIST) return kErrFileExists;
    return DosErrorForErrno(h.error);
  }
  DosError shared = kErrNone;
  try {
    shared = ShareOrFail(h, access, sharing, readOnly, path.drive);
  } catch (...) {
    close(h.fd);  // the critical-error handler chose to end the program
    throw;
  }
  if (shared != kErrNone) {
    close(h.fd);
    return shared;
  }
  if (creating && !h.created && ftruncate(h.fd, 0) != 0) {
    DosError e = DosErrorForErrno(errno);
    close(h.fd);
    return e;
  }
  if (creating && (attributes & kAttrReadOnly) && fstat(h.fd, &st) == 0) {
    fchmod(h.fd, st.st_mode & ~kWriteBits);
  }

  SftEntry& e = Dos().sft[sftIndex];
  e = SftEntry{};
  e.refCount = 1;
  e.fd = h.fd;
  e.openMode = openMode;
  e.drive = path.drive;
  e.ownerPsp = Dos().currentPsp;
  e.hostPath = path.hostPath;
  int newHandle = AllocateHandle(uint8_t(sftIndex));
  if (newHandle < 0) {
    ReleaseSft(sftIndex);
    return kErrTooManyOpenFiles;
  }
  *handle = uint16_t(newHandle);
  return kErrNone;
}

}  // namespace pc
