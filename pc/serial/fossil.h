// The resident FOSSIL: serial services on interrupt 14h (revision 5
// function set) for the COM ports the machine has, each with its own
// buffers, over the same line interface as the UARTs.
#pragma once
#include <cstdint>

#include "pc/serial/fossil_port.h"

namespace pc {

constexpr uint8_t kFossilInterrupt = 0x14;
constexpr uint16_t kFossilSignature = 0x1954;  // AX after function 04h
constexpr uint8_t kFossilRevision = 5;
constexpr uint8_t kFossilHighestFunction = 0x1B;
// A call that waits (transmit or receive with wait, flush) gives up after
// this long without progress and reports a time-out, so that a dead line
// cannot hang the program.
constexpr int64_t kFossilWaitLimitNs = 60'000'000'000;

// Hooks interrupt 14h, chaining to the previous handler for ports the
// FOSSIL does not drive. Ports: COMn for every UART MachineConfig names.
void InstallFossil();
FossilPort* FossilPortAt(int comIndex);

}  // namespace pc
