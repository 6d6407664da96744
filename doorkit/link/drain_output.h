// Letting what the door wrote leave before the line goes away: at the
// exit's close, at the hang-up, before a shell takes the port's interrupt.
#pragma once
#include <cstdint>

// How long the drain waits for a line that takes nothing more: 91 BIOS
// ticks, five seconds. Every byte that leaves starts the time again.
constexpr int32_t kDrainPatienceTicks = 91;

// Waits while carrier holds until every byte written has left: the port's
// transmit ring, the UART (or the FOSSIL) and what the host line behind it
// still holds, which keeps the transmitter from showing empty. Gives up
// after kDrainPatienceTicks without a byte leaving. Nothing in local mode
// or without a port.
void DrainOutput();
