// How a program ends. Every end (main returning, Halt, a run-time error,
// Ctrl-Break, a fault, a stop request from the host) runs the exit chain:
// the runtime takes exitProc, sets it to none and calls it, again and again
// until none is left. A module chains in by saving exitProc and installing
// its own procedure, which re-installs the saved one so that it runs next.
// Then the runtime prints a pending run-time error and ends through DOS
// function 4Ch with exitCode.
#pragma once
#include "pc/core/memory.h"
#include "pc/runtime/error_numbers.h"

namespace pc {

using ExitProcedure = void (*)();

extern ExitProcedure exitProc;
// The error level the program ends with; its low byte goes to DOS.
extern int exitCode;
// The code address of the pending run-time error, or null when the end is
// not a run-time error. An exit procedure that has reported the error clears
// this (and usually sets exitCode) so that the runtime prints nothing more.
extern FarPtr errorAddr;

// What Halt and RunError throw to get back to RunProgram, which then runs the
// exit chain. Code that drives a single step outside a running program (a
// unit test) may catch it and look at exitCode and errorAddr.
struct HaltUnwind {};

// Ends the program with an error level; no run-time error is pending after.
[[noreturn]] void Halt(int level);
// Ends the program with a run-time error raised at the caller.
[[noreturn]] void RunError(int code);
// The same, raised at a given code address.
[[noreturn]] void RunErrorAt(int code, FarPtr address);

inline bool RunTimeErrorPending() { return !errorAddr.IsNull(); }

// The address a run-time error at host code address `code` reports: the
// code's offset in the program image, high 16 bits as the segment and low 16
// bits as the offset, so "0001:2A3C" is image offset 12A3Ch. Never null.
FarPtr CodeAddressOf(const void* code);

}  // namespace pc
