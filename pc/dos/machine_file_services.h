// The machine's own file services beside DOS's, on the multiplex interrupt
// 2Fh with AH = DAh (a number of the range DOS leaves to programs); every
// other int 2Fh call goes on to the handler that was there before.
//
//   AX = DA00h  installation check: AL = FFh, BX = 0100h (version 1.0).
//   AX = DA01h  replace a file: DS:DX names the new file, ES:DI the file it
//               replaces. The new file takes the target's place in one
//               atomic step (the target is at every moment the old file or
//               the new one, never missing) and its own name is gone. A
//               missing target is a plain rename. Where the target is a
//               symbolic link, the file the link leads to is replaced and
//               the link stays; where that file is on another file system,
//               the new file is copied and committed beside it first. CF
//               clear on success; else CF set, AX the DOS error (2, 3, 5,
//               17, ...), which 59h gives too.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint8_t kMachineServicesMultiplex = 0xDA;
constexpr uint8_t kMachineInstallationCheck = 0x00;
constexpr uint8_t kMachineReplaceFile = 0x01;

void InstallMachineFileServices();

}  // namespace pc
