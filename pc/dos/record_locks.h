// Record locking (5Ch): a program locks byte ranges of an open file against
// every other open of it, in this process or another (the drive holds the
// locks where every program sharing it sees them). An open's own ranges are
// kept here: a range may not overlap one the open holds, and an unlock must
// name a range exactly as it was locked. A DOS read or write that touches a
// range another open has locked fails with 33.
#pragma once
#include <cstdint>

#include "pc/dos/dos_state.h"
#include "pc/dos/errors.h"

namespace pc {

DosError LockRange(SftEntry& file, uint32_t offset, uint32_t length);
// Only a range locked before, exactly as it was locked, can be unlocked.
DosError UnlockRange(SftEntry& file, uint32_t offset, uint32_t length);
// Whether another open's lock keeps this one from reading (or writing) any
// of the bytes. An open that denies all others has no other open beside it.
bool RangeLockedByOthers(const SftEntry& file, uint32_t offset, uint32_t length, bool forWriting);

}  // namespace pc
