// File sharing between every program that opens a file through DOS,
// whatever Linux process it runs in (two door nodes, or the door and a
// tool). Each open holds advisory open-file-description locks on single
// bytes far beyond any file data, one byte for each fact about it: opened
// with read access, with write access, denying reading, denying writing, in
// compatibility mode, in a sharing mode. A new open tests the other opens'
// bytes and takes its own under a short exclusive lock on a guard byte, so
// test and set are one step. Its own bytes are set before the test, so that
// even without the guard (a descriptor that cannot be written, or a guard
// that does not come free) two racing opens can both fail but never both
// succeed. Plain Linux programs are not affected: the
// locks are advisory and lie where no data is.
#pragma once
#include <cstdint>

namespace pc {

// The open-mode byte.
constexpr uint8_t kAccessMask = 0x07;
constexpr uint8_t kAccessRead = 0;
constexpr uint8_t kAccessWrite = 1;
constexpr uint8_t kAccessReadWrite = 2;
constexpr uint8_t kSharingShift = 4;
constexpr uint8_t kSharingMask = 0x07;
constexpr uint8_t kShareCompat = 0;
constexpr uint8_t kShareDenyAll = 1;
constexpr uint8_t kShareDenyWrite = 2;
constexpr uint8_t kShareDenyRead = 3;
constexpr uint8_t kShareDenyNone = 4;
constexpr uint8_t kInheritBit = 0x80;  // set: a child does not inherit the handle

inline uint8_t AccessOf(uint8_t openMode) { return openMode & kAccessMask; }
inline uint8_t SharingOf(uint8_t openMode) { return (openMode >> kSharingShift) & kSharingMask; }
inline bool AccessReads(uint8_t access) { return access != kAccessWrite; }
inline bool AccessWrites(uint8_t access) { return access != kAccessRead; }

// What the other opens of a file hold, together.
struct ShareHolders {
  bool readAccess = false;
  bool writeAccess = false;
  bool denyRead = false;
  bool denyWrite = false;
  bool compat = false;
  bool sharingMode = false;
};

enum class ShareOutcome {
  kGranted,
  kDenied,         // the open fails with error 5
  kCriticalError,  // the open raises a critical error (int 24h)
};

// The facts an open in this access and sharing mode holds. A compatibility
// mode open for reading of a read-only file counts as deny-write, as DOS
// treats it.
ShareHolders HoldingsOf(uint8_t access, uint8_t sharing, bool readOnlyFile);

// Whether a new open may join the others. Sharing modes must each allow the
// other's access; a sharing-mode open never joins a compatibility-mode open
// (error 5), and a compatibility-mode open that meets a sharing-mode open
// raises the critical error.
ShareOutcome DecideShare(const ShareHolders& others, uint8_t access, uint8_t sharing,
                         bool readOnlyFile);

// Tests and takes the locks for a new open of fd. fdReadable/fdWritable say
// how the host descriptor was opened (the exclusive guard needs writing,
// holding a fact needs reading; without the guard the facts are set before
// they are tested, so two racing opens can both fail but never both pass).
ShareOutcome AcquireShare(int fd, bool fdReadable, bool fdWritable, uint8_t access, uint8_t sharing,
                          bool readOnlyFile);

// True when some DOS open anywhere holds the file at hostPath (delete and
// rename refuse then, as with sharing loaded).
bool FileIsOpenElsewhere(const char* hostPath);

}  // namespace pc
