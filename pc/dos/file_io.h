// Reading and writing through a handle of the current program: the file's
// own pointer for disk files, the console or NUL for devices.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/dos/errors.h"

namespace pc {

constexpr uint32_t kMaxDosFileSize = 0xFFFFFFFF;

// Whether the handle is open on a file of a drive, not a device: a read or
// write of it moves bytes and runs nothing else on the machine meanwhile.
bool HandleIsDriveFile(uint16_t handle);

DosError ReadHandle(uint16_t handle, uint8_t* data, size_t count, size_t* got);
// A write of nothing to a disk file sets its end at the pointer; a full disk
// is a short count, not an error, as DOS reports it.
DosError WriteHandle(uint16_t handle, const uint8_t* data, size_t count, size_t* put);
// Puts what was written through the handle on the drive's medium (68h); a
// device has nothing to put.
DosError CommitHandle(uint16_t handle);

}  // namespace pc
