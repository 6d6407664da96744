// The serial lines of the machine from the VPC_COM1..VPC_COM8 settings:
//
//   none              the UART is there, nothing is plugged in (default)
//   absent            no UART at that address
//   listen:ADDR:PORT  waits for one TCP caller before the program starts
//   tcp:HOST:PORT     connects out before the program starts
//   fd:N              an open connected descriptor, inherited
//   tty:PATH          a host serial device or pty, plugged in directly
//   stdio             standard input and output, plugged in directly
//
// The three network kinds go through the machine's modem, which finds the
// caller online with carrier up, and speak telnet unless ",raw" follows.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "host/line_spec.h"
#include "pc/core/machine.h"

namespace host {

struct SerialLineSettings {
  std::array<LineSpec, 8> com{};
};

// Reads VPC_COM1..VPC_COM8 from NAME=value strings. Returns "" or one
// message naming the setting ("VPC_COM2: ...").
std::string ParseSerialLineSettings(const std::vector<std::string>& environment,
                                    SerialLineSettings& settings);
// "absent" takes the UART out of the machine; before the machine is built.
void ApplySerialLineSettings(const SerialLineSettings& settings, pc::MachineConfig& config);
// After the machine is booted: opens every line and plugs it into its COM
// port ("listen" waits here for its caller; `notice` hears what is waited
// for). Returns "" or what failed, naming the setting.
std::string OpenSerialLines(const SerialLineSettings& settings,
                            const std::function<void(const std::string&)>& notice = {});

}  // namespace host
