// The drop files of today's BBSes (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF),
// read in place of the kit's own BBS files when the program was given one:
// the program's edge puts the file's folder on a read-only drive and names
// the file in the DOS environment variable DROPFILE ("Y:\DOOR32.SYS").
#pragma once
#include <cstdint>

#include "base/pstring.h"

// The error level of a drop file that cannot be read or is malformed: one of
// its own, apart from every other level the door ends with.
constexpr uint8_t kDropFileErrorLevel = 3;

// The DOS name DROPFILE holds; empty when the door was given none.
PString TextDropFileName();

// Reads the file through DOS and builds from it, in memory, the drop record
// and the configuration the kit reads, with the default colour sequences;
// sets dropFileLoaded, configLoaded and textDropFile, and the ANSI, local
// mode and time limit from the file as ReadDropFile does from the kit's.
// A file of no known name, one that cannot be read, or one that is
// malformed ends the door on the local console with kDropFileErrorLevel.
void ReadTextDropFile(const PString& name);
