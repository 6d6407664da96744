// DOS names found in the host's folders. Each drive letter is a host folder;
// names match case-blind, as DOS names do: a part that does not exist as
// written is looked for by a case-insensitive search of its folder.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/errors.h"

namespace pc {

struct ResolvedPath {
  DosError error = kErrNone;
  uint8_t drive = 0;
  // From the drive's root, as the host spells them; a last part that does
  // not exist keeps the spelling it was given.
  std::vector<std::string> components;
  std::string hostPath;
  bool exists = false;
  bool isDirectory = false;
  bool endsInName = false;
  bool lastHasWildcard = false;
};

// Every part but the last must be an existing folder (else error 3, as is a
// drive with no folder); the last may be missing. Wildcards are left in the
// last part for the caller to reject or expand.
ResolvedPath ResolveDosPath(std::string_view dosName);

// The host path of components under a drive's folder.
std::string HostPathOf(uint8_t drive, const std::vector<std::string>& components);

// The entry of hostDir whose name equals name case-blind (exact spelling
// first); empty when none.
std::string FindCaseBlind(const std::string& hostDir, std::string_view name);

// Sets each drive's folder from the machine's configuration and the current
// directory from the configured or host working directory.
void SetUpDrives();

}  // namespace pc
