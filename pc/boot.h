// Building the whole machine: the core, then the BIOS, then DOS on top, as
// a PC starts.
#pragma once
#include "pc/core/machine.h"

namespace pc {

// A fresh machine from the configuration: ResetMachine, then the BIOS, then
// DOS with the command interpreter on Z:, the serial ports, and the expanded- and extended-memory drivers the
// configuration asks for.
void BootMachine(const MachineConfig& config);

}  // namespace pc
