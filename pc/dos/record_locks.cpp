#include "pc/dos/record_locks.h"

#include <algorithm>

#include "pc/dos/handles.h"
#include "pc/dos/services.h"
#include "pc/dos/share.h"

namespace pc {

namespace {

constexpr uint8_t kLockFunction = 0x00;
constexpr uint8_t kUnlockFunction = 0x01;

}  // namespace

DosError LockRange(SftEntry& file, uint32_t offset, uint32_t length) {
  if (file.device != DeviceKind::kNone || length == 0) return kErrNone;
  for (const auto& range : file.lockedRanges) {
    uint64_t start = range.first, end = uint64_t(range.first) + range.second;
    if (offset < end && start < uint64_t(offset) + length) return kErrLockViolation;
  }
  DosError error = file.file->LockRange(offset, length);
  if (error != kErrNone) return error;
  file.lockedRanges.emplace_back(offset, length);
  return kErrNone;
}

DosError UnlockRange(SftEntry& file, uint32_t offset, uint32_t length) {
  if (file.device != DeviceKind::kNone) return kErrNone;
  auto it = std::find(file.lockedRanges.begin(), file.lockedRanges.end(),
                      std::pair<uint32_t, uint32_t>(offset, length));
  if (it == file.lockedRanges.end()) return kErrLockViolation;
  file.file->UnlockRange(offset, length);
  file.lockedRanges.erase(it);
  return kErrNone;
}

bool RangeLockedByOthers(const SftEntry& file, uint32_t offset, uint32_t length, bool forWriting) {
  if (file.device != DeviceKind::kNone || length == 0) return false;
  // An open that denies all others was granted only when the file had no
  // other open, and no open can join it: there is no other open to hold a
  // lock, so the drive need not be asked at every read and write.
  if (SharingOf(file.openMode) == kShareDenyAll) return false;
  return file.file->RangeLockedByOthers(offset, length, forWriting);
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
