// The running program's PSP, as DOS reports it (0: no program, or no DOS).
#pragma once
#include <cstdint>
#include <string>

namespace pc {

uint16_t ProgramPsp();
// The bytes of its environment block, with the path that follows it; empty
// without a program.
std::string ProgramEnvironmentBlock();

}  // namespace pc
