// The PC BIOS of the emulated machine: the data area at 0040:0000, the video
// (int 10h), keyboard (int 16h), system (int 15h) services, the multiplex
// idle call (int 2Fh AX=1680h), fast console output (int 29h), the speaker
// and the key script. Call after pc::ResetMachine.
#pragma once
#include <cstdint>

namespace pc {

void InstallBios();

// The model byte at F000:FFFE: an AT.
constexpr uint16_t kModelByteOffset = 0xFFFE;
constexpr uint8_t kModelAt = 0xFC;
// Where int 15h C0h points ES:BX.
constexpr uint16_t kConfigTableOffset = 0xE6F5;

}  // namespace pc
