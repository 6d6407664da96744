// The disk operating system of the emulated PC: int 21h and its companions,
// implemented natively over the machine's drives (drive.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Hooks int 21h (and int 20h and the defaults of 22h-24h), sets up the drive
// table from TheMachine().config, the file table and the memory arena.
void InstallDos();

// Loads "the program": environment block (the given NAME=value strings, plus
// COMSPEC unless given, and the program's own path after the block) and PSP
// in a fresh arena, command tail at PSP:80h built from args[1..] as the
// command interpreter gives it, handles 0-2 open on the console device (CON).
// Sets the current PSP. Any program loaded before is forgotten: its handles
// are closed and its memory given back. A command tail longer than the 126
// characters a PSP holds is never cut: the load is refused (false) and
// nothing changes.
bool LoadProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment);

// The characters of the command tail built from args[1..] (a blank before
// each argument).
size_t CommandTailChars(const std::vector<std::string>& args);

uint16_t CurrentPsp();

}  // namespace pc
