// A DOS drive on a host folder: the drive's root is the folder, its names
// the host's own (DOS finds them case-blind and shows only the valid 8.3
// ones), sharing modes and record locks held across Linux processes
// (drive_host_share.h, drive_host_file.h), host errors mapped to DOS errors.
// Only plain files open as DOS files: a host device, pipe or socket is
// refused. This is the program's edge: the machine gets these drives in its
// configuration.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "host/drive_host_listing.h"
#include "pc/core/machine.h"
#include "pc/dos/drive.h"

namespace host {

// The folder's trailing "/" are dropped ("/" stays the root). How the
// listings it keeps are checked: see drive_host_listing.h (the other way
// is for a host that cannot watch folders, and for its tests).
std::shared_ptr<pc::DosDrive> MakeHostFolderDrive(
    std::string folder,
    FolderListings::Checking checking = FolderListings::Checking::kWatchWherePossible);

// The host root, as C: is when the settings name no folder for it.
constexpr const char* kHostRootFolder = "/";

// C: on the host root, as the program's edge gives it when the settings
// name no folder for C: (so that a host path such as /srv/pce/PCEDOOR.DA0
// is a valid DOS name on C:).
void PutHostRootOnDriveC(pc::MachineConfig& config);

// A host folder drive on every letter A: .. Z: whose folder is given (empty:
// no drive).
void PutHostFolderDrives(pc::MachineConfig& config, const std::array<std::string, 26>& folders);

}  // namespace host
