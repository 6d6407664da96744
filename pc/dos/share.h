// File sharing between every program that opens a file through DOS: the
// open-mode byte and the rule that decides whether a new open may join the
// others. Each drive keeps the facts of its files' opens where every
// program sharing the drive sees them (a host folder across Linux
// processes, see host/drive_host_share.h) and asks DecideShare.
#pragma once
#include <cstdint>

#include "pc/dos/share_outcome.h"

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

// The facts of two sets of opens together.
ShareHolders Together(const ShareHolders& a, const ShareHolders& b);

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

}  // namespace pc
