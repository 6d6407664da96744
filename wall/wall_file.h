// GLYPHRAC.DAT on disk: ten lines ended by CR LF, oldest first. Every visit
// on every node reads and replaces it under one exclusive lock, and a
// replacement is written beside the wall first, so the wall is always ten
// whole lines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "wall/wall.h"

// Outcome of a file step: 0, or the DOS error code (or the runtime's own
// write error for a short write).
using DosResult = int;
constexpr DosResult kDosOk = 0;
constexpr DosResult kDosFileNotFound = 2;
constexpr DosResult kDosAccessDenied = 5;
constexpr DosResult kDosSharingViolation = 32;
constexpr DosResult kDosLockViolation = 33;
constexpr DosResult kDosFileExists = 80;
constexpr DosResult kDosShortWrite = 101;

// The new wall is written here, then takes the wall's name.
constexpr std::string_view kWallTempName = "GLYPHRAC.$$$";
// Held open with deny-all sharing while a node reads or replaces the wall.
constexpr std::string_view kWallLockName = "GLYPHRAC.LCK";

// The lines of a wall file's text: each line cut to 75 characters, missing
// lines empty; CR LF, CR or LF ends a line, Ctrl-Z ends the file.
WallLineArray ParseWallText(std::string_view text);
// Ten lines, each ended by CR LF.
std::string WallText(const WallLineArray& lines);

// The exclusive lock, held from AcquireWallLock to ReleaseWallLock; when it
// is not held, error says why.
struct WallLock {
  bool held = false;
  uint16_t handle = 0;
  DosResult error = kDosOk;
};
// Waits a short while for another node to finish; any other reason the
// lock file will not open is given up at once.
WallLock AcquireWallLock();
void ReleaseWallLock(WallLock& lock);

// Finishes a replacement that a node left between removing the old wall and
// renaming the new one into place (it stopped there): the new one is whole.
void FinishInterruptedReplace();

// Reads the wall, retrying an open that another program holds for a
// moment. kDosFileNotFound when there is no wall; opened tells an open that
// failed from a read that failed.
DosResult ReadWallFile(WallLineArray& lines, bool& opened);
// Writes the lines beside the wall and then puts them in its place. On any
// failure the wall is as it was.
DosResult ReplaceWallFile(const WallLineArray& lines);
