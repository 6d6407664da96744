// The kit's bridge to the serial library: the caller's line, opened as the
// BBS left it, taken out of the way around a DOS shell, hung up when the
// door ends the call, and closed at the end without hanging up.
#pragma once
#include <cstdint>

// Interrupt vector of each interrupt line: 0Ah-0Fh for IRQ 2-7 on the first
// controller, 70h-77h for IRQ 8-15 on the second. Lines 0 and 1 belong to
// the timer and the keyboard and have no entry a port could use.
constexpr uint8_t kFirstPortIrq = 2;
constexpr uint8_t kLastPortIrq = 15;
constexpr uint8_t irqVectorTable[kLastPortIrq - kFirstPortIrq + 1] = {
    0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};
uint8_t IrqVector(uint8_t irq);

// The drop file's driver byte that selects the FOSSIL driver; every other
// value selects the UART driver.
constexpr uint8_t kFossilDriverByte = 3;

// Error level of a missing carrier.
constexpr uint8_t kNoCarrierLevel = 99;

// Installs the driver the drop file names, opens the node's port with its
// speed and format untouched, checks carrier, raises DTR and RTS and turns
// on RTS/CTS flow; or ends the program with "Failed to open port..." or
// "No carrier...".
void OpenRemoteLink();
// Closes the port without hanging up; carrierCheck := false.
void CloseRemoteLink();
// The exit handler's part: drains what is left to send (while carrier
// holds, up to 10 ticks), drops what was received, closes the port and
// frees the modem record. Does nothing when no port was opened.
void ShutDownRemoteLink();
// Around a DOS shell: what is waiting to be sent is drained first (while
// carrier holds, up to 10 ticks), then the port's interrupt is taken out
// and put back; the rings keep what they held.
void SuspendRemoteLink();
void ResumeRemoteLink();
// Ends the call: hangs up by DTR when remote, then error level 0. Never
// returns.
[[noreturn]] void EndSession();
