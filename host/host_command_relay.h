// A host command whose input and output go through the DOS standard
// handles: the child's descriptors are pipes, and the door relays them to
// handles 0, 1 and 2 with int 21h 3Fh and 40h while the machine keeps
// running (it gives its time slice away while nothing moves). A handle on a
// file reads and writes the file as it is; CON is the machine's keyboard
// (a typed line goes to the child at Enter, echoed on the screen; Ctrl-C
// interrupts the child's group, Ctrl-Z or Ctrl-D ends its input) and the
// machine's screen (UTF-8 shown in code page 437, a line feed as CR LF); NUL gives an input at its
// end and takes output away.
#pragma once
#include <cstdint>
#include <string>

#include "host/dos_standard_handles.h"
#include "host/host_child.h"

namespace host {

// Runs setup's command and folder in a session of its own and relays until
// it ended and its output is read; its return code, or false with the
// reason when it could not be started.
bool RelayHostCommand(HostChildSetup setup, const TransferArea& area, uint8_t& returnCode,
                      std::string& error);

}  // namespace host
