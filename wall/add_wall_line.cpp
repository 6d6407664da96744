#include "doorkit/input/line_editor.h"
#include "doorkit/output/output.h"
#include "doorkit/visit_log.h"
#include "pc/runtime/exit.h"
#include "wall/wall.h"
#include "wall/wall_file.h"

namespace {

constexpr uint8_t kPromptColour = 5;
constexpr uint8_t kRestColour = 1;

// The wall as it is on disk now, with the new line added at the bottom and
// the oldest dropped. Another node may have added lines since this visit
// loaded it; they are kept.
DosResult AddToWallOnDisk(const PString& newLine) {
  WallLock lock = AcquireWallLock();
  if (!lock.held) return lock.error;
  RemoveLeftoverReplacement();
  WallLineArray current;
  bool opened = false;
  DosResult result = ReadWallFile(current, opened);
  if (result == kDosFileNotFound) {
    current = DefaultWallLines();
    result = kDosOk;
  }
  if (result == kDosOk) {
    for (size_t i = 1; i < current.size(); ++i) current[i - 1] = current[i];
    current.back() = WallLine(newLine.view());
    result = ReplaceWallFile(current);
  }
  ReleaseWallLock(lock);
  return result;
}

}  // namespace

void AddWallLine() {
  SetColour(kRestColour);
  WriteText(PString());
  PString newLine;
  SetColour(kPromptColour);
  WriteText(PString("@X01>"));
  WriteText(PString("@X02 "));
  InputLine(newLine, kNewLineMaxLength, false, false, ' ');
  DosResult result = AddToWallOnDisk(newLine);
  if (result != kDosOk) pc::RunError(result);
  LogLine("line added to the wall: \"" + newLine.str() + "\"");
  SetColour(kRestColour);
}
