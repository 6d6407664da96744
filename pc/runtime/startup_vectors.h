// The interrupt vectors the run time takes over at start-up. It keeps them
// as it found them, so that a program it starts can run with the system's
// own handlers and the run time's come back afterwards.
#pragma once
#include <array>
#include <cstdint>

namespace pc {

// Division by zero, NMI, Ctrl-Break, DOS, Ctrl-C, critical error, the
// floating-point emulator's 34h-3Eh, the overlay manager's 3Fh and the
// coprocessor's IRQ 13. All of them are kept, also those this run time
// leaves alone, so that the exchange is always of exactly these.
inline constexpr std::array<uint8_t, 19> kRuntimeVectors = {
    0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75,
};

// Keeps the listed vectors as they are now (RunProgram does, before the
// run time hooks any of them).
void SaveStartupVectors();
// The run time is gone: nothing kept any more.
void ForgetStartupVectors();
// Exchanges the listed vectors with the kept ones: the first exchange puts
// the system's handlers back and keeps the run time's, the next puts the
// run time's back and keeps what the vectors then held. Nothing when no run
// time kept any (a program that did not start through RunProgram).
void SwapRuntimeVectors();

}  // namespace pc
