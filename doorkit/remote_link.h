// The kit's bridge to the serial library: the caller's line.
#pragma once

// Opens the node's port as the BBS left it, or ends the program.
void OpenRemoteLink();
// Ends the call: hangs up when remote, then error level 0. Never returns.
[[noreturn]] void EndSession();
