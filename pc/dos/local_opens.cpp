#include "pc/dos/local_opens.h"

#include <algorithm>

namespace pc {

namespace {

bool Overlap(const std::pair<uint32_t, uint32_t>& range, uint32_t offset, uint32_t length) {
  uint64_t start = range.first, end = uint64_t(range.first) + range.second;
  return offset < end && start < uint64_t(offset) + length;
}

}  // namespace

void LocalOpens::Remove(LocalOpen* open) {
  opens_.erase(std::remove(opens_.begin(), opens_.end(), open), opens_.end());
}

ShareOutcome LocalOpens::TakeShare(LocalOpen& open, uint8_t access, uint8_t sharing,
                                   bool readOnlyFile) {
  ShareHolders others;
  for (const LocalOpen* other : opens_) {
    if (other != &open && other->shared) others = Together(others, other->holds);
  }
  ShareOutcome outcome = DecideShare(others, access, sharing, readOnlyFile);
  if (outcome == ShareOutcome::kGranted) {
    open.shared = true;
    open.holds = HoldingsOf(access, sharing, readOnlyFile);
  }
  return outcome;
}

DosError LocalOpens::Lock(LocalOpen& open, uint32_t offset, uint32_t length) {
  if (LockedByOthers(open, offset, length)) return kErrLockViolation;
  open.locks.emplace_back(offset, length);
  return kErrNone;
}

void LocalOpens::Unlock(LocalOpen& open, uint32_t offset, uint32_t length) {
  auto it = std::find(open.locks.begin(), open.locks.end(),
                      std::pair<uint32_t, uint32_t>(offset, length));
  if (it != open.locks.end()) open.locks.erase(it);
}

bool LocalOpens::LockedByOthers(const LocalOpen& open, uint32_t offset, uint32_t length) const {
  for (const LocalOpen* other : opens_) {
    if (other == &open) continue;
    for (const auto& range : other->locks) {
      if (Overlap(range, offset, length)) return true;
    }
  }
  return false;
}

bool LocalOpens::InUse() const {
  return std::any_of(opens_.begin(), opens_.end(), [](const LocalOpen* o) { return o->shared; });
}

}  // namespace pc
