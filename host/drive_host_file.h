// One open of a file in a host folder: a host descriptor that carries the
// sharing facts (drive_host_share.h) and the record locks, which are
// open-file-description locks on the very bytes, so a Linux program that
// takes fcntl locks meets them too; plain reads and writes of Linux programs
// are not affected.
#pragma once
#include <string>

#include "pc/dos/drive.h"

namespace host {

// Opens or creates the plain file at hostPath. The descriptor is opened for
// reading and writing where the host allows it, so that it can carry the
// sharing locks; DOS's own access mode is kept in DOS and checked on each
// read and write. A new file (kCreateNew) is never made through a link.
pc::DosError OpenHostFile(const std::string& hostPath, pc::OpenHow how, uint8_t access,
                          pc::OpenedFile* opened);

}  // namespace host
