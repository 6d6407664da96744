// The first half of running a program through the shell: the program found
// (an empty one or a batch file handed to the command interpreter), the
// redirections cut off the argument text, and the child's environment block
// built from the private environment table.
#pragma once
#include <cstdint>
#include <string>

#include "base/pstring.h"
#include "shell/redirections.h"

// The longest argument text a DOS command tail holds before its CR.
constexpr size_t kMaxCommandTailChars = 126;

struct ShellRun {
  // What the search found: kProgramFile, kBatchFile or kCommandInterpreter
  // (program_search.h); the latter two run the interpreter.
  int16_t kind = 0;
  PString program;  // the full path to execute
  std::string args;
  // NUL-terminated NAME=value strings and a closing NUL; none when the child
  // inherits the door's environment.
  uint8_t* environment = nullptr;
  uint16_t environmentBytes = 0;
  RedirectionNames redirections;
};

// Fills run; 0 when it is ready to start, otherwise the result code
// (swap_exec_results.h), with nothing left allocated.
uint16_t PrepareShellRun(const PString& program, std::string args, bool passEnvironment,
                         ShellRun& run);
void FreeShellRun(ShellRun& run);
