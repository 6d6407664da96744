// What a run of a program through the shell gives back. A child that ran
// gives DOS's answer: the termination type in the high byte (0 normal end,
// 1 Ctrl-C or Ctrl-Break, 2 critical error, 3 stayed resident) and the exit
// code in the low byte. The codes here say why nothing ran, or what went
// wrong on the way.
#pragma once
#include <cstdint>

constexpr uint16_t kSwapNoSwapSpace = 0x101;
constexpr uint16_t kSwapResidentMisplaced = 0x102;
// 200h + (-error) of the program search: 200h not found, 201h-206h a name
// that is malformed or a place that cannot be reached, 203h also a wildcard
// or no name.
constexpr uint16_t kSwapProgramNotFound = 0x200;
constexpr uint16_t kSwapNoInterpreter = 0x207;
// 300h + DOS's error when the exec was refused.
constexpr uint16_t kSwapExecRefused = 0x300;
constexpr uint16_t kSwapNoEnvironmentMemory = 0x400;
constexpr uint16_t kSwapNoMethod = 0x500;
constexpr uint16_t kSwapBlockLost = 0x501;
constexpr uint16_t kSwapWriteFailed = 0x502;
// 600h alone: a malformed or repeated redirection, or no memory for a name;
// 600h + DOS's error: a redirection file would not open.
constexpr uint16_t kSwapBadRedirection = 0x600;
// The argument text does not fit a DOS command tail (126 characters before
// the CR): refused rather than cut, since a cut command may run something
// other than what was asked. Nothing is allocated.
constexpr uint16_t kSwapCommandTooLong = 0x700;
