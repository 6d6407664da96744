// The opens of one file of a drive that only this program sees (in memory,
// or served by the machine): their sharing facts and record locks, kept in
// plain records. Every lock here excludes every other open.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "pc/dos/errors.h"
#include "pc/dos/share.h"

namespace pc {

struct LocalOpen {
  bool shared = false;  // took its place (TakeShare granted)
  ShareHolders holds;
  std::vector<std::pair<uint32_t, uint32_t>> locks;  // offset, length
};

class LocalOpens {
 public:
  void Add(LocalOpen* open) { opens_.push_back(open); }
  void Remove(LocalOpen* open);

  ShareOutcome TakeShare(LocalOpen& open, uint8_t access, uint8_t sharing, bool readOnlyFile);
  DosError Lock(LocalOpen& open, uint32_t offset, uint32_t length);
  void Unlock(LocalOpen& open, uint32_t offset, uint32_t length);
  bool LockedByOthers(const LocalOpen& open, uint32_t offset, uint32_t length) const;
  bool InUse() const;

 private:
  std::vector<LocalOpen*> opens_;
};

}  // namespace pc
