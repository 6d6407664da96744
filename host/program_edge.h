// What a program's edge takes from the host's arguments before the machine
// starts, so that none of it reaches the DOS command tail (126 characters,
// split at blanks, where a long path or one with blanks would be cut or
// split): --help, --version and --dropfile=PATH (or --dropfile PATH).
// Every other argument goes to the program as it stands, in order.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What the program's main hands its edge. A program without a usage text
// takes no arguments of its own: all of them are the program's.
struct ProgramEdge {
  std::string_view name;   // as --version and the messages say it ("glyphrack")
  std::string_view usage;  // what --help prints on standard output
  bool takesDropFile = false;
  // LINUX.COM on Z: (host_command.h), for the sysop's DOS shell: only a
  // program whose sysop may reach the host serves it.
  bool servesHostCommand = false;
};

struct EdgeArguments {
  bool help = false;
  bool version = false;
  std::string dropFile;  // the host path --dropfile gave, or empty
  std::vector<std::string> programArgs;
};

// argv[1..argc-1] sorted into the edge's and the program's. Returns "" or
// what is wrong ("--dropfile needs a path: --dropfile=PATH").
std::string TakeEdgeArguments(const ProgramEdge& edge, int argc, const char* const* argv,
                              EdgeArguments& taken);

}  // namespace host
