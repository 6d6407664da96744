// The machine's local keyboard as the host feeds it: keys typed on the
// sysop's terminal and keys sent by watchers of the door (watch_socket.h)
// go the same way. Keys typed faster than the program reads them wait here
// and go to the BIOS one at a time, at the pace the program reads them: a
// door that throws away type-ahead after each key (as the line editor does)
// must not lose the rest of a burst. A break skips the queue.
#pragma once
#include <cstddef>

#include "pc/bios/keys.h"

namespace host {

// Empties the queue (a new machine).
void ResetLocalKeyboard();
// Hands the queue to the machine at its delivery points. Harmless when
// done twice for one machine (the sysop's terminal and the watch socket
// each make sure of it).
void FeedLocalKeyboard();
// A key typed on the local keyboard.
void TypeLocalKey(const pc::KeyStroke& stroke);

// A paste longer than this is cut; the BIOS itself keeps only 15 keys.
constexpr size_t kTypedKeysKept = 4096;

}  // namespace host
