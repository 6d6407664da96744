// The door's executable: the machine is booted around the wall's main
// sequence, and its error level becomes the process's exit code.
#include "host/run_program.h"
#include "wall/app/usage.h"
#include "wall/wall.h"

int main(int argc, char** argv, char** envp) {
  static const std::string usage = GlyphrackUsage();
  return RunOnMachine(
      argc, argv, envp, WallProgram,
      {.name = "glyphrack", .usage = usage, .takesDropFile = true, .servesHostCommand = true});
}
