// Handles: the PSP's job file table (JFT at PSP:18h, its size at PSP:32h and
// its address at PSP:34h, which a program may move) maps a handle to an
// entry of the system file table; FFh marks a free handle.
#pragma once
#include <cstdint>

#include "pc/dos/dos_state.h"
#include "pc/dos/errors.h"

namespace pc {

constexpr uint8_t kFreeHandle = 0xFF;
constexpr uint16_t kPspHandleCount = 0x32;
constexpr uint16_t kPspHandleTable = 0x34;
constexpr uint16_t kPspOwnHandleTable = 0x18;
constexpr uint16_t kOwnHandleTableSize = 20;

// The SFT entry behind a handle of the current program, or nullptr with
// *error set to 6.
SftEntry* FileOfHandle(uint16_t handle, DosError* error);
int SftIndexOfHandle(uint16_t handle);

// A free SFT entry (refCount still 0), or -1.
int FindFreeSft();
// Puts an SFT index into the lowest free handle of the current program;
// -1 when the table is full.
int AllocateHandle(uint8_t sftIndex);
// Frees a handle of the current program and drops its SFT entry's count,
// closing the host file with the last one.
DosError CloseHandle(uint16_t handle);
// Drops one reference to an SFT entry.
void ReleaseSft(int sftIndex);
// Closes every handle of the given PSP.
void CloseAllHandles(uint16_t psp);

}  // namespace pc
