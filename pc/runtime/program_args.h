// The program's command line and environment, as DOS gave them: the command
// tail at PSP:80h, the environment block whose segment is at PSP:2Ch, and
// the program's own path after that block.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Parameters are the runs of characters between blanks (space, tab and
// every other control character) in the command tail; quotes mean nothing.
int ParamCount();
// Parameter `index` (1-based); 0 is the program's path; beyond the count,
// an empty text.
std::string ParamStr(int index);
// The value of an environment variable (the name compared without regard to
// case); empty when it is not set.
std::string GetEnv(std::string_view name);

// The pieces, on plain bytes.
std::vector<std::string> SplitCommandTail(std::string_view tail);
// `block`: the environment's "NAME=value" strings, each ending in a zero,
// then one more zero, a word count and the program's path.
std::string EnvironmentValue(std::string_view block, std::string_view name);
std::string ProgramPathIn(std::string_view block);

}  // namespace pc
