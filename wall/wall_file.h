// GLYPHRAC.DAT on disk: ten lines ended by CR LF, oldest first. Every visit
// on every node reads and replaces it under one exclusive lock, and a
// replacement is written and committed beside the wall first and then takes
// its place in one step, so the wall is at every moment ten whole lines.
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

// The new wall is written here, made as a new file, then takes the wall's
// place.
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

// Removes a replacement left beside the wall, under the lock only. It was
// left by a node that stopped before putting it in place, so it may be
// anything, or a link planted there: it is never put in place. A link goes
// itself, never what it leads to.
void RemoveLeftoverReplacement();

// Reads the wall, retrying an open that another program holds for a
// moment. kDosFileNotFound when there is no wall; opened tells an open that
// failed from a read that failed.
DosResult ReadWallFile(WallLineArray& lines, bool& opened);
// Writes the lines into a new file beside the wall (a replacement left
// there must be removed first), commits it and puts it in the wall's place
// through the machine's replace service, which keeps a wall the sysop
// linked elsewhere a link. On any failure the wall is as it was and the
// new file is gone.
DosResult ReplaceWallFile(const WallLineArray& lines);
