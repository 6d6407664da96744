// Ports served by a resident FOSSIL driver through interrupt 14h: the FOSSIL
// owns the buffers and interrupts; this driver translates the operations
// into its calls and keeps copies of the last status.
#pragma once
#include <cstdint>

#include "comm/port.h"
#include "pc/core/regs.h"

// The register block every call of this driver shares.
extern pc::Regs fossilRegisters;

void InstallFossilDriver();
