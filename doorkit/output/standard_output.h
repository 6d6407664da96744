// The program's standard output: the local screen alone, outside the output
// path. Only fatal messages go here.
#pragma once
#include <string_view>

void WriteStandardOutputLine(std::string_view text);
