// DOS names found on the drives. Names match case-blind, as DOS names do: a
// part that does not exist as written is looked for by a case-insensitive
// search of its folder.
#pragma once
#include <string>
#include <string_view>

#include "pc/dos/drive.h"
#include "pc/dos/errors.h"

namespace pc {

struct ResolvedPath {
  DosError error = kErrNone;
  uint8_t drive = 0;
  DosDrive* onDrive = nullptr;  // set when error is kErrNone
  // From the drive's root, as the drive spells them; a last part that does
  // not exist keeps the spelling it was given.
  DrivePath components;
  // What the last part is (a folder for the root).
  EntryInfo entry;
  bool exists = false;  // a file, folder or device (not a link to nothing)
  bool isDirectory = false;
  bool endsInName = false;
  bool lastHasWildcard = false;
};

// Every part but the last must be an existing folder (else error 3, as is a
// drive that does not exist); the last may be missing. Wildcards are left in
// the last part for the caller to reject or expand.
ResolvedPath ResolveDosPath(std::string_view dosName);

// A name that must be an existing file, folder or device (delete, rename,
// replace): 2 when it is none, or the error of its path.
DosError ExistingFile(const std::string& name, ResolvedPath* path);

// The entry of folder whose name equals name case-blind (exact spelling
// first; of several spellings the smallest, so that the choice never depends
// on the folder's order), with what it is; empty when none. With kindOnly
// only the entry's kind is wanted (a folder along a path), which a listing
// the drive keeps may tell without a look at the entry. lookup numbers the
// lookup of a whole path (see DosDrive::KeptListing).
std::string FindCaseBlind(DosDrive& drive, const DrivePath& folder, std::string_view name,
                          EntryInfo* entry, bool kindOnly = false, uint64_t lookup = 0);

// Sets the drive table from the machine's configuration and the current
// directory of C: from the configured or host working directory.
void SetUpDrives();

}  // namespace pc
