// The caller's line a DOOR32.SYS names. Its first two lines, read here
// before the machine starts, say how the caller is connected: comm type 2
// (telnet) makes the inherited socket of line 2 COM1's line through the
// machine's modem, as VPC_COM1=fd:N does; 1 (serial) the inherited serial
// device or pty of line 2, as tty: does; 0 the caller is local and COM1 is
// left alone. A VPC_COM1 setting given as well wins. A file that cannot be
// read or whose two lines say nothing sensible is left to the door, which
// reads the same lines and reports the file.
#pragma once
#include <string>
#include <vector>

#include "host/line_setup.h"

namespace host {

// The exit status when DOOR32.SYS names a handle that is not an open
// descriptor of the kind its comm type needs: a connected stream socket
// for telnet, a terminal for serial.
constexpr int kDropFileLineExitStatus = 4;

// For a drop file named DOOR32.SYS at hostPath: sets COM1's line in lines
// unless the environment has VPC_COM1. Returns "" or what is wrong with
// the handle.
std::string TakeDoor32Line(const std::string& hostPath, const std::vector<std::string>& environment,
                           SerialLineSettings& lines);

}  // namespace host
