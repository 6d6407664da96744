// The machine's log, a service of its own on the multiplex interrupt 2Fh
// with AH = DBh (a number of the range DOS leaves to programs; DAh is the
// machine's file services); every other int 2Fh call goes on to the
// handler that was there before.
//
//   AX = DB00h  installation check: AL = FFh, BX = 0100h (version 1.0).
//   AX = DB01h  write a log line: DS:SI the line's bytes, CX their count
//               (no terminator; at most kMostLogLineBytes are taken, the
//               rest is dropped). The bytes may be anything, a caller's
//               text as it was typed included: the host end stamps the
//               line with the time and the program, shows every byte that
//               is not plain printable ASCII as an escape and ends the
//               line. CF clear, also when the machine keeps no log (the
//               line is then dropped).
#pragma once
#include <cstdint>

namespace pc {

constexpr uint8_t kMachineLogMultiplex = 0xDB;
constexpr uint8_t kMachineLogInstallationCheck = 0x00;
constexpr uint8_t kMachineLogWriteLine = 0x01;
constexpr uint16_t kMostLogLineBytes = 255;

void InstallMachineLogService();

}  // namespace pc
