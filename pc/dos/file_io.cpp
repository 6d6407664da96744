#include "pc/dos/file_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/dos/console_device.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/handles.h"
#include "pc/dos/record_locks.h"
#include "pc/dos/share.h"

namespace pc {

DosError ReadHandle(uint16_t handle, uint8_t* data, size_t count, size_t* got) {
  *got = 0;
  DosError error = kErrNone;
  SftEntry* file = FileOfHandle(handle, &error);
  if (!file) return error;
  if (!AccessReads(AccessOf(file->openMode))) return kErrAccessDenied;
  switch (file->device) {
    case DeviceKind::kCon:
      *got = ConsoleReadBytes(data, count, file->rawMode);
      return kErrNone;
    case DeviceKind::kNul:
      return kErrNone;
    case DeviceKind::kNone:
      break;
  }
  if (RangeLockedByOthers(*file, file->position, uint32_t(count), false)) return kErrLockViolation;
  ssize_t n = pread(file->fd, data, count, off_t(file->position));
  if (n < 0) return errno == EIO ? kErrReadFault : DosErrorForErrno(errno);
  *got = size_t(n);
  file->position += uint32_t(n);
  return kErrNone;
}

DosError WriteHandle(uint16_t handle, const uint8_t* data, size_t count, size_t* put) {
  *put = 0;
  DosError error = kErrNone;
  SftEntry* file = FileOfHandle(handle, &error);
  if (!file) return error;
  if (!AccessWrites(AccessOf(file->openMode))) return kErrAccessDenied;
  switch (file->device) {
    case DeviceKind::kCon:
      ConsoleWriteBytes(data, count);
      *put = count;
      return kErrNone;
    case DeviceKind::kNul:
      *put = count;
      return kErrNone;
    case DeviceKind::kNone:
      break;
  }
  file->written = true;
  if (count == 0) {
    if (ftruncate(file->fd, off_t(file->position)) != 0) return DosErrorForErrno(errno);
    return kErrNone;
  }
  size_t want = std::min<size_t>(count, kMaxDosFileSize - file->position);
  if (RangeLockedByOthers(*file, file->position, uint32_t(want), true)) return kErrLockViolation;
  ssize_t n = pwrite(file->fd, data, want, off_t(file->position));
  if (n < 0 && errno != ENOSPC && errno != EDQUOT) {
    return errno == EIO ? kErrWriteFault : DosErrorForErrno(errno);
  }
  *put = n < 0 ? 0 : size_t(n);
  file->position += uint32_t(*put);
  return kErrNone;
}

}  // namespace pc
