// Finding the program a command names: in the current directory or the one
// given, then along PATH, trying .COM, .EXE and .BAT where no extension was
// typed.
#pragma once
#include <cstdint>

#include "base/pstring.h"

// Kinds found.
constexpr int16_t kNoProgram = 0;
constexpr int16_t kProgramFile = 1;
constexpr int16_t kBatchFile = 2;
constexpr int16_t kCommandInterpreter = 3;
// An empty command with no interpreter to run it.
constexpr int16_t kNoInterpreter = -7;

// The longest path tried with an extension added.
constexpr size_t kMaxProgramPathChars = 81;

// Tries path + ".COM", ".EXE", ".BAT"; the first that is a file replaces
// path. kProgramFile, kBatchFile, or kNoProgram.
int16_t TryProgramExtensions(PString& path);

// name becomes the full path of what was found; the kind, kNoProgram, or a
// negative error of ParseFileSpec (a wildcard or a missing name is
// kSpecBadDots's -3, as a name that cannot be a program).
int16_t FindProgram(PString& name);
