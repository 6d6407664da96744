// The screen as lines of coloured text, for what stays on the sysop's
// terminal after the program: as on a PC, the last screen remains when the
// program has ended.
#pragma once
#include <string>

#include "host/screen_snapshot.h"

namespace host {

// Each row up to its last cell that shows something (a character other
// than a blank, or a blank in a background colour), in SGR colours, the
// attributes reset at each line's end; rows after the last such row are
// left out. Lines end in "\n".
std::string ScreenAsText(const ScreenSnapshot& screen);

}  // namespace host
