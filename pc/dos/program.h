// Programs: the PSP, the environment block and the end of a program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/dos/errors.h"

namespace pc {

// PSP layout.
constexpr uint16_t kPspInt20 = 0x00;
constexpr uint16_t kPspTopOfMemory = 0x02;
constexpr uint16_t kPspFarCallDos = 0x05;
constexpr uint16_t kPspTerminateAddress = 0x0A;
constexpr uint16_t kPspCtrlBreakAddress = 0x0E;
constexpr uint16_t kPspCriticalErrorAddress = 0x12;
constexpr uint16_t kPspParent = 0x16;
constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspDosCall = 0x50;
constexpr uint16_t kPspFcb1 = 0x5C;
constexpr uint16_t kPspFcb2 = 0x6C;
constexpr uint16_t kPspCommandTail = 0x80;
constexpr uint16_t kPspParagraphs = 0x10;
constexpr uint16_t kMaxCommandTailChars = 126;

// Termination types, the high byte of the code 4Dh returns.
constexpr uint8_t kEndNormal = 0;
constexpr uint8_t kEndCtrlC = 1;
constexpr uint8_t kEndCriticalError = 2;

struct PlacedProgram {
  DosError error = kErrNone;
  uint16_t psp = 0;
  uint16_t environment = 0;
};

// The fixed part of a PSP: int 20h, top of memory, the terminate, Ctrl-Break
// and critical-error addresses from the vectors as they are, the parent, an
// empty handle table of 20 in the PSP, the environment, the DOS call at 50h.
// The control blocks and the tail are zero.
void WritePspHeader(uint16_t psp, uint16_t pspParagraphs, uint16_t environment, uint16_t parent);

// A child gets the parent's handles that were not opened with the
// no-inherit bit, sharing their files.
void InheritHandles(uint16_t parent, uint16_t child);

// Places a program in the arena as it stands: its environment block, then
// its PSP owning the largest free block, the command tail from args[1..].
// With no parent the handles 0-2 are the console; a child gets the parent's
// handles that may be inherited. The current PSP is left as it is. A tail
// that does not fit in the PSP is refused with 13 (nothing placed).
PlacedProgram PlaceProgram(const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, uint16_t parentPsp);

// Ends the current program: its handles are closed, the code is kept for
// 4Dh, and ProgramExit carries the exit code to the program's entry.
[[noreturn]] void EndProgram(uint8_t exitCode, uint8_t terminationType);

}  // namespace pc
