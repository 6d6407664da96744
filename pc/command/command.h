// The command interpreter COMMAND.COM, a program the machine runs natively.
#pragma once
#include <cstdint>

namespace pc::command {

// The DOS name the interpreter is served under.
inline constexpr const char* kCommandName = "COMMAND.COM";

// The interpreter's entry, run as the child of a DOS exec: its command
// tail may hold /C command (run it and end with its exit code), /K command
// (run it, then the prompt), /E:n (the environment's size in bytes) and /P
// (accepted); without /C it reads commands at the prompt until EXIT.
uint8_t CommandMain(uint16_t pspSegment);

}  // namespace pc::command
