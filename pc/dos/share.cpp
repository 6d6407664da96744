#include "pc/dos/share.h"

namespace pc {

ShareHolders HoldingsOf(uint8_t access, uint8_t sharing, bool readOnlyFile) {
  if (sharing == kShareCompat && access == kAccessRead && readOnlyFile) {
    sharing = kShareDenyWrite;
  }
  ShareHolders h;
  h.readAccess = AccessReads(access);
  h.writeAccess = AccessWrites(access);
  h.denyRead = sharing == kShareDenyAll || sharing == kShareDenyRead;
  h.denyWrite = sharing == kShareDenyAll || sharing == kShareDenyWrite;
  h.compat = sharing == kShareCompat;
  h.sharingMode = !h.compat;
  return h;
}

ShareHolders Together(const ShareHolders& a, const ShareHolders& b) {
  ShareHolders h;
  h.readAccess = a.readAccess || b.readAccess;
  h.writeAccess = a.writeAccess || b.writeAccess;
  h.denyRead = a.denyRead || b.denyRead;
  h.denyWrite = a.denyWrite || b.denyWrite;
  h.compat = a.compat || b.compat;
  h.sharingMode = a.sharingMode || b.sharingMode;
  return h;
}

ShareOutcome DecideShare(const ShareHolders& others, uint8_t access, uint8_t sharing,
                         bool readOnlyFile) {
  ShareHolders mine = HoldingsOf(access, sharing, readOnlyFile);
  bool askedCompat = sharing == kShareCompat;
  if (mine.compat) {
    return others.sharingMode ? ShareOutcome::kCriticalError : ShareOutcome::kGranted;
  }
  bool conflict = others.compat || (mine.readAccess && others.denyRead) ||
                  (mine.writeAccess && others.denyWrite) || (mine.denyRead && others.readAccess) ||
                  (mine.denyWrite && others.writeAccess);
  if (!conflict) return ShareOutcome::kGranted;
  // A compatibility-mode read of a read-only file that meets a conflict is
  // still a compatibility-mode open and reports as one.
  return askedCompat ? ShareOutcome::kCriticalError : ShareOutcome::kDenied;
}

}  // namespace pc
