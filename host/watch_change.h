// What brings a watcher's copy of the screen from one state to the next, as
// one watch socket message (watch_protocol.h): the whole screen when there
// is no copy yet or the mode or size changed, else the band of rows from the
// first that changed to the last (none when only the cursor or the blink
// setting did), else nothing.
#pragma once
#include <string>

#include "host/screen_snapshot.h"

namespace host {

// Appends the message to `out`; `was` is nullptr when the watcher has no
// copy. Appends nothing when the screens are the same.
void EncodeScreenChange(const ScreenSnapshot* was, const ScreenSnapshot& now, std::string& out);
// Whether a message would be appended.
bool ScreenDiffers(const ScreenSnapshot& was, const ScreenSnapshot& now);

}  // namespace host
