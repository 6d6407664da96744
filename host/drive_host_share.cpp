#include "host/drive_host_share.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>

namespace host {

using pc::DecideShare;
using pc::HoldingsOf;
using pc::ShareHolders;
using pc::ShareOutcome;

namespace {

// Far beyond any file a DOS program can have (4 GiB), well inside off_t.
constexpr off_t kLockBase = off_t(1) << 62;
constexpr off_t kGuardByte = kLockBase;
enum FactByte : off_t {
  kReadAccessByte = 1,
  kWriteAccessByte,
  kDenyReadByte,
  kDenyWriteByte,
  kCompatByte,
  kSharingModeByte,
  kFactCount = kSharingModeByte,
};

bool SetLock(int fd, short type, off_t start, off_t length) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// The guard is held only while another open tests and sets its facts, so
// it comes free at once; but a process stopped in that moment must not
// stop us. After a short spin the open goes on unguarded, which is safe:
// facts are set before they are tested.
constexpr int kGuardAttempts = 1000;

bool TakeGuard(int fd) {
  for (int attempt = 0; attempt < kGuardAttempts; ++attempt) {
    if (SetLock(fd, F_WRLCK, kGuardByte, 1)) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    sched_yield();
  }
  return false;
}

// Whether another open file description holds a lock on the range.
bool HeldByOthers(int fd, off_t start, off_t length) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool FactHeld(int fd, FactByte fact) { return HeldByOthers(fd, kLockBase + fact, 1); }

ShareHolders OthersOf(int fd) {
  ShareHolders h;
  // Most files have no other open: one look at all the facts says so.
  if (!HeldByOthers(fd, kLockBase + 1, kFactCount)) return h;
  h.readAccess = FactHeld(fd, kReadAccessByte);
  h.writeAccess = FactHeld(fd, kWriteAccessByte);
  h.denyRead = FactHeld(fd, kDenyReadByte);
  h.denyWrite = FactHeld(fd, kDenyWriteByte);
  h.compat = FactHeld(fd, kCompatByte);
  h.sharingMode = FactHeld(fd, kSharingModeByte);
  return h;
}

// Facts held side by side are taken with one lock of their bytes.
void HoldFacts(int fd, const ShareHolders& mine) {
  const bool held[kFactCount + 1] = {false,           mine.readAccess, mine.writeAccess,
                                     mine.denyRead,   mine.denyWrite,  mine.compat,
                                     mine.sharingMode};
  for (off_t fact = kReadAccessByte; fact <= kFactCount;) {
    if (!held[fact]) {
      ++fact;
      continue;
    }
    off_t run = fact;
    while (run <= kFactCount && held[run]) ++run;
    SetLock(fd, F_RDLCK, kLockBase + fact, run - fact);
    fact = run;
  }
}

void DropFacts(int fd) { SetLock(fd, F_UNLCK, kLockBase + 1, kFactCount); }

}  // namespace

ShareOutcome AcquireShare(int fd, bool fdReadable, bool fdWritable, uint8_t access, uint8_t sharing,
                          bool readOnlyFile) {
  bool guarded = fdWritable && TakeGuard(fd);
  ShareHolders mine = HoldingsOf(access, sharing, readOnlyFile);
  if (fdReadable) HoldFacts(fd, mine);
  ShareOutcome outcome = DecideShare(OthersOf(fd), access, sharing, readOnlyFile);
  if (outcome != ShareOutcome::kGranted) DropFacts(fd);
  if (guarded) SetLock(fd, F_UNLCK, kGuardByte, 1);
  return outcome;
}

bool FileIsOpenElsewhere(const char* hostPath) {
  int fd = open(hostPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fd = open(hostPath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = HeldByOthers(fd, kLockBase + 1, kFactCount);
  close(fd);
  return held;
}

}  // namespace host
