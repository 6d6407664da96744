#include "doorkit/output/cursor_state.h"

#include "doorkit/session.h"
#include "pc/crt/console.h"

void SaveCursorState() {
  DoorSession.savedColumn = static_cast<uint8_t>(pc::CursorColumn());
  DoorSession.savedRow = static_cast<uint8_t>(pc::CursorRow());
  DoorSession.savedAttr = pc::consoleAttr;
}

void RestoreCursorState() {
  pc::ConsoleGoto(DoorSession.savedColumn, DoorSession.savedRow);
  pc::consoleAttr = DoorSession.savedAttr;
}
