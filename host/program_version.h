// The program's version, the one place it is written down: --version prints
// it.
#pragma once
#include <string_view>

namespace host {

constexpr std::string_view kProgramVersion = "1.0.0";

}  // namespace host
