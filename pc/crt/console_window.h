// The console's window and the write without a break check that the fast
// console output interrupt uses.
#pragma once
#include <string_view>

#include "pc/crt/console.h"

namespace pc {

// The window as it fits on the screen now.
ConsoleWindow CurrentWindow();
void WriteConsoleBytes(std::string_view bytes);

}  // namespace pc
