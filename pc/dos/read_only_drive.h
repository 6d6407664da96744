// A drive that shows another drive as it is and lets nothing change it:
// every entry is read-only, an open for writing or a create fails with 5
// (access denied) and so does every change of an entry, as on the drive
// the machine serves itself. The drop file of another BBS is read through
// one of these, so that the door can never write it.
#pragma once
#include <memory>

#include "pc/dos/drive.h"

namespace pc {

std::shared_ptr<DosDrive> MakeReadOnlyDrive(std::shared_ptr<DosDrive> drive);

}  // namespace pc
