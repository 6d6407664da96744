// The command interpreter the shell runs: COMSPEC's program and the
// arguments that stood after it.
#pragma once
#include "base/pstring.h"

// Empty until ResolveComspec found an interpreter.
extern PString comspecPath;
// COMSPEC's arguments with one space behind; empty when there were none.
extern PString comspecArgs;

// The separators that end a program path in COMSPEC or a file name in a
// redirection.
bool IsShellSeparator(char c);
bool IsShellBlank(char c);

// The shell's start-up: nothing resolved yet.
void InitComspec();
// Finds the interpreter once: COMSPEC's program, else COMMAND.COM in the
// current directory or along PATH; comspecPath stays empty when neither is
// there.
void ResolveComspec();
