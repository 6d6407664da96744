#include <string>

#include "doorkit/output/standard_output.h"
#include "doorkit/visit_log.h"
#include "pc/runtime/exit.h"
#include "wall/wall.h"
#include "wall/wall_file.h"

namespace {

constexpr int kWallFileFailureLevel = 99;

[[noreturn]] void EndWithDiskError(WallLock& lock) {
  ReleaseWallLock(lock);
  WriteStandardOutputLine("Fatal disk I/O error!");
  LogError("Fatal disk I/O error! The wall " + std::string(kWallFileName) +
           " could not be read or made.");
  NoteEndReason("the wall file failed");
  pc::Halt(kWallFileFailureLevel);
}

}  // namespace

WallLineArray DefaultWallLines() {
  WallLineArray lines;
  for (WallLine& line : lines) line = WallLine(kDefaultWallLine);
  return lines;
}

void LoadWall() {
  // Under the lock a replacement left beside the wall is nobody's work any
  // more, and goes. Without the lock (it cannot be had) the wall is read all
  // the same, and a missing one is made only when no other node's
  // replacement is beside it, which is left alone.
  WallLock lock = AcquireWallLock();
  if (lock.held) RemoveLeftoverReplacement();
  bool opened = false;
  DosResult result = ReadWallFile(WallLines, opened);
  if (result == kDosFileNotFound) {
    // Only a wall that does not exist is made anew.
    if (ReplaceWallFile(DefaultWallLines()) != kDosOk) EndWithDiskError(lock);
    result = ReadWallFile(WallLines, opened);
  }
  // An existing wall that will not open is left as it is.
  if (!opened) EndWithDiskError(lock);
  ReleaseWallLock(lock);
  if (result != kDosOk) pc::RunError(result);
}
