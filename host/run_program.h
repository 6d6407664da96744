// The program's edge: a door's main() is one line,
//
//   int main(int argc, char** argv, char** envp) {
//     return RunOnMachine(argc, argv, envp, DoorMain, kDoorEdge);
//   }
//
// which first takes the edge's own arguments (program_edge.h: --help and
// --version print and end with 0 before anything else happens, touching
// no file and no terminal), reads the VPC_ settings (a bad one: a message
// on standard error and exit status 2), builds the machine, has DOS load
// the program with the rest of the command line and the host's environment,
// puts the machine's screen on the sysop's terminal (or runs headless), runs
// programMain on the machine, and at the end paints the last screen (or
// writes the screen dump), restores the terminal and returns the program's
// error level as the exit status. With --dropfile=PATH the file's folder is
// the read-only drive Y: and DROPFILE names the file there
// (drop_file_drive.h); a DOOR32.SYS also names the caller's line
// (drop_file_line.h).
#pragma once
#include <string>

#include "host/program_edge.h"

int RunOnMachine(int argc, char** argv, char** envp, void (*programMain)(),
                 const host::ProgramEdge& edge = {});

namespace host {

// The DOS name the program is loaded under: the host file name in capitals,
// cut to eight characters, with ".EXE" ("./build/wall/glyphrack" is
// GLYPHRAC.EXE).
std::string DosProgramName(const char* hostPath);

}  // namespace host
