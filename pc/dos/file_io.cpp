#include "pc/dos/file_io.h"

#include <algorithm>

#include "pc/dos/console_device.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/handles.h"
#include "pc/dos/record_locks.h"
#include "pc/dos/share.h"

namespace pc {

bool HandleIsDriveFile(uint16_t handle) {
  DosError error = kErrNone;
  SftEntry* file = FileOfHandle(handle, &error);
  return file && file->device == DeviceKind::kNone;
}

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
  error = file->file->Read(file->position, data, count, got);
  file->position += uint32_t(*got);
  return error;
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
  if (count == 0) return file->file->Resize(file->position);
  size_t want = std::min<size_t>(count, kMaxDosFileSize - file->position);
  if (RangeLockedByOthers(*file, file->position, uint32_t(want), true)) return kErrLockViolation;
  error = file->file->Write(file->position, data, want, put);
  file->position += uint32_t(*put);
  return error;
}

DosError CommitHandle(uint16_t handle) {
  DosError error = kErrNone;
  SftEntry* file = FileOfHandle(handle, &error);
  if (!file) return error;
  if (file->device != DeviceKind::kNone) return kErrNone;
  return file->file->Commit();
}

}  // namespace pc
