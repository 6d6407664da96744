#include "pc/dos/record_locks.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "pc/dos/handles.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint8_t kLockFunction = 0x00;
constexpr uint8_t kUnlockFunction = 0x01;

bool ApplyLock(int fd, short type, uint32_t offset, uint32_t length) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = off_t(length);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

DosError LockRange(SftEntry& file, uint32_t offset, uint32_t length) {
  if (file.device != DeviceKind::kNone || length == 0) return kErrNone;
  for (const auto& range : file.lockedRanges) {
    uint64_t start = range.first, end = uint64_t(range.first) + range.second;
    if (offset < end && start < uint64_t(offset) + length) return kErrLockViolation;
  }
  // The lock must exclude every other open: a write lock, which needs a
  // descriptor that can write; a read-only one can only share its lock.
  int flags = fcntl(file.fd, F_GETFL);
  short type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  if (!ApplyLock(file.fd, type, offset, length)) {
    return errno == EAGAIN || errno == EACCES ? kErrLockViolation : DosErrorForErrno(errno);
  }
  file.lockedRanges.emplace_back(offset, length);
  return kErrNone;
}

DosError UnlockRange(SftEntry& file, uint32_t offset, uint32_t length) {
  if (file.device != DeviceKind::kNone) return kErrNone;
  auto it = std::find(file.lockedRanges.begin(), file.lockedRanges.end(),
                      std::pair<uint32_t, uint32_t>(offset, length));
  if (it == file.lockedRanges.end()) return kErrLockViolation;
  ApplyLock(file.fd, F_UNLCK, offset, length);
  file.lockedRanges.erase(it);
  return kErrNone;
}

bool RangeLockedByOthers(const SftEntry& file, uint32_t offset, uint32_t length, bool forWriting) {
  if (file.device != DeviceKind::kNone || length == 0) return false;
  // Reading meets only the exclusive locks; writing meets every lock.
  struct flock fl = {};
  fl.l_type = forWriting ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = off_t(length);
  if (fcntl(file.fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

void DosLockRecord(Regs& regs) {
  DosError error = kErrNone;
  SftEntry* file = FileOfHandle(regs.bx, &error);
  if (!file) return FailCall(regs, error);
  uint32_t offset = (uint32_t(regs.cx) << 16) | regs.dx;
  uint32_t length = (uint32_t(regs.si) << 16) | regs.di;
  switch (regs.al()) {
    case kLockFunction:
      error = LockRange(*file, offset, length);
      break;
    case kUnlockFunction:
      error = UnlockRange(*file, offset, length);
      break;
    default:
      error = kErrInvalidFunction;
  }
  if (error != kErrNone) return FailCall(regs, error);
  SucceedCall(regs);
}

}  // namespace pc
