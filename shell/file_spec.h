// Turning a file name as a user types it into a full DOS path, and
// learning what lies there.
#pragma once
#include <cstdint>

#include "base/pstring.h"

// The parts of a parsed name: "D:", "\DIR\SUB\", "NAME", ".EXT".
struct ParsedName {
  PString drive;
  PString directory;
  PString name;
  PString extension;
};

// Flags of the result.
constexpr int16_t kSpecWildcard = 0x01;
constexpr int16_t kSpecExtension = 0x02;
constexpr int16_t kSpecName = 0x04;
constexpr int16_t kSpecDirectory = 0x08;
constexpr int16_t kSpecDrive = 0x10;
constexpr int16_t kSpecFileExists = 0x20;
// The entry's attributes stand in bits 8 to 14.
constexpr int kSpecAttributeShift = 8;
constexpr int16_t kSpecReadOnly = 0x0100;
constexpr int16_t kSpecIsDirectory = 0x1000;

// Errors.
constexpr int16_t kSpecBadDrive = -1;
constexpr int16_t kSpecNoDirectory = -2;
constexpr int16_t kSpecBadDots = -3;
constexpr int16_t kSpecNotALetter = -4;
constexpr int16_t kSpecTooLong = -5;
constexpr int16_t kSpecCriticalError = -6;

// Option: a folder found under the name does not count as a match.
constexpr uint16_t kSpecFilesOnly = 0x01;

// Parses path, which comes back as the full path (empty on an error), into
// parts; the flags above, or a negative error. A critical error on the way
// is answered "ignore" and gives kSpecCriticalError.
int16_t ParseFileSpec(PString& path, uint16_t options, ParsedName& parts);

// True when path names a file (not a folder) that exists.
bool PathIsFile(const PString& path);
