// DOS path names taken apart: the drive letter, "\" or "/" between the
// parts, "." and "..", relative to a drive's current directory. Pure text
// work; drive_names.h finds the parts on a drive.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos_state.h"
#include "pc/dos/errors.h"

namespace pc {

struct DosPathParts {
  DosError error = kErrNone;
  uint8_t drive = 0;                    // 0 = A:
  std::vector<std::string> components;  // from the drive's root
  // The name ended in a file or directory name (not in "\", "." or "..").
  bool endsInName = false;
  bool lastHasWildcard = false;  // "*" or "?" in the last component
};

// ".." never climbs above the root; a trailing "." of a name is dropped, as
// "FOO." names the file FOO. Wildcards are allowed only in the last part.
DosPathParts ParseDosPath(std::string_view name, uint8_t currentDrive,
                          const std::array<std::vector<std::string>, kDriveCount>& currentDirs);

bool HasWildcard(std::string_view text);
bool IsPathSeparator(char c);
char DosUpper(char c);
bool EqualsCaseBlind(std::string_view a, std::string_view b);

}  // namespace pc
