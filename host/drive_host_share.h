// File sharing on a host folder between every program that opens a file
// through DOS, whatever Linux process it runs in (two door nodes, or the
// door and a tool). Each open holds advisory open-file-description locks on
// single bytes far beyond any file data, one byte for each fact about it:
// opened with read access, with write access, denying reading, denying
// writing, in compatibility mode, in a sharing mode. A new open tests the
// other opens' bytes and takes its own under a short exclusive lock on a
// guard byte, so test and set are one step. Its own bytes are set before the
// test, so that even without the guard (a descriptor that cannot be written,
// or a guard that does not come free) two racing opens can both fail but
// never both succeed. Plain Linux programs are not affected: the locks are
// advisory and lie where no data is. DOS's rule (pc/dos/share.h) decides.
#pragma once
#include <cstdint>

#include "pc/dos/share.h"

namespace host {

// Tests and takes the locks for a new open of fd. fdReadable/fdWritable say
// how the host descriptor was opened (the exclusive guard needs writing,
// holding a fact needs reading; without the guard the facts are set before
// they are tested, so two racing opens can both fail but never both pass).
pc::ShareOutcome AcquireShare(int fd, bool fdReadable, bool fdWritable, uint8_t access,
                              uint8_t sharing, bool readOnlyFile);

// True when some DOS open anywhere holds the file at hostPath (delete and
// rename refuse then, as with sharing loaded).
bool FileIsOpenElsewhere(const char* hostPath);

}  // namespace host
