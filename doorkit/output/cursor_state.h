// Remembers and gives back the local cursor and colour around drawing that
// must leave the door's screen as it was. Local console only.
#pragma once

void SaveCursorState();
void RestoreCursorState();
