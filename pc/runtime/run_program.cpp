#include <cstdio>
#include <string>

#include "pc/crt/console.h"
#include "pc/runtime/files.h"
#include "pc/runtime/program.h"
#include "pc/runtime/program_end.h"
#include "pc/runtime/startup_vectors.h"

namespace pc {

namespace {

void ResetRuntimeState() {
  exitProc = nullptr;
  exitCode = 0;
  errorAddr = FarPtr{};
  ioChecks = true;
  IoResult();
  fileMode = kDefaultFileMode;
}

void BindStandardFiles() {
  AssignConsole(Input);
  Reset(Input);
  AssignConsole(Output);
  Rewrite(Output);
}

std::string RunTimeErrorMessage() {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %d at %04X:%04X.", exitCode, errorAddr.segment,
                errorAddr.offset);
  return text;
}

// The runtime's own clean-up; its failures change nothing of the ending.
void FinishStandardFiles() {
  bool savedChecks = ioChecks;
  ioChecks = false;
  IoResult();
  if (RunTimeErrorPending()) {
    if (Output.state != TextState::kOutput) {
      AssignConsole(Output);
      Rewrite(Output);
    }
    WriteLine(Output, RunTimeErrorMessage());
    IoResult();
  }
  if (Output.state == TextState::kOutput) Close(Output);
  IoResult();
  if (Input.state == TextState::kInput) Close(Input);
  IoResult();
  ioChecks = savedChecks;
}

}  // namespace

void BreakProgram() { Halt(kLevelBreak); }

int RunProgram(void (*main)()) {
  ResetRuntimeState();
  // As found, before the console hooks Ctrl-Break.
  SaveStartupVectors();
  InitConsoleRuntime();
  consoleBreakAction = BreakProgram;
  BindStandardFiles();
  int level = RunToEnd(main, FinishStandardFiles);
  // A break after the end has no program left to end.
  consoleBreakAction = nullptr;
  ForgetStartupVectors();
  return level;
}

}  // namespace pc
