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
// Their modem has no "+++" escape unless ",escape" follows (",raw,escape"
// for both): a caller's bytes echoed by the program must not reach the
// modem as a command.
//
// With them, the settings of the serial hardware itself:
//
//   VPC_FOSSIL=on|off             a resident FOSSIL on interrupt 14h (off)
//   VPC_UART=8250b|16450|16550|16550a   the UART type (16550a)
//   VPC_UART_PACING=on|off        characters take their time on the wire
//                                 (on); off moves them as fast as the other
//                                 side takes them
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/line_spec.h"
#include "pc/core/machine.h"

namespace host {

struct SerialLineSettings {
  std::array<LineSpec, 8> com{};
  // Unset: the machine's default stays.
  std::optional<bool> fossil;
  std::optional<pc::UartType> uartType;
  std::optional<bool> pacing;
};

// The setting of COMn: "VPC_COM1" for index 0.
std::string ComSettingName(int index);

// The setting names read here, for the host's warning about unknown ones.
const std::vector<std::string>& SerialSettingNames();

// Reads the settings above from NAME=value strings. Returns "" or one
// message naming the setting ("VPC_COM2: ...").
std::string ParseSerialLineSettings(const std::vector<std::string>& environment,
                                    SerialLineSettings& settings);
// Puts the hardware settings into the machine's configuration; "absent"
// takes a UART out. Before the machine is built.
void ApplySerialLineSettings(const SerialLineSettings& settings, pc::MachineConfig& config);
// After the machine is booted: opens every line and plugs it into its COM
// port ("listen" waits here for its caller; `notice` hears what is waited
// for). Returns "" or what failed, naming the setting.
std::string OpenSerialLines(const SerialLineSettings& settings,
                            const std::function<void(const std::string&)>& notice = {});

}  // namespace host
