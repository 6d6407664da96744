// The interpreter's environment block: NAME=value strings, an empty one,
// then a count word and the program's name, as DOS lays it out.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/command/shell.h"

namespace pc::command {

// The strings of the block at a segment.
std::vector<std::string> ReadEnvironment(uint16_t segment);
// The name of the program after the strings, empty if none.
std::string ReadProgramName(uint16_t segment);
// Sets up the interpreter's own block of at least minimumBytes (/E:n)
// with the inherited strings; false when there is no memory for it.
bool MakeOwnEnvironment(Shell& shell, uint16_t inherited, uint16_t minimumBytes);
// A variable's value (name without case), or nothing.
std::optional<std::string> GetVariable(const Shell& shell, std::string_view name);
// Sets (or with an empty value removes) a variable; false when the block
// has no room for it.
bool SetVariable(Shell& shell, std::string_view name, std::string_view value);

}  // namespace pc::command
