// The DOS calls the shell makes to look at drives and folders, over int 21h:
// names and answers go through the runtime's transfer area.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/pstring.h"

// Directory entry attributes as DOS keeps them.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;

// The current drive, 0 for A: (19h).
uint8_t ShellCurrentDrive();
// The current directory of a drive (0 = A:) without drive or leading
// backslash, "" at the root (47h); false for a drive DOS does not know.
bool ShellCurrentDirectory(uint8_t drive, PString& directory);
// Changes the current directory of the drive the path names (3Bh).
bool ShellChangeDirectory(std::string_view path);
// The attributes of a file or folder (4300h); false when it is not there.
bool ShellGetAttributes(std::string_view path, uint8_t& attributes);

struct FoundEntry {
  PString name;
  uint8_t attributes = 0;
};
// The first entry matching the pattern, hidden, system and folder entries
// included (4Eh), found through a transfer area of its own; the program's
// transfer area is put back afterwards (2Fh, 1Ah).
bool ShellFindFirst(std::string_view pattern, FoundEntry& found);
