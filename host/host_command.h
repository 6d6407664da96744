// LINUX.COM: the native program on Z: that runs its command tail as a host
// shell command (/bin/sh -c TAIL; an empty tail starts an interactive
// shell), the way the sysop reaches Linux from the door's DOS shell.
//
// - On the sysop's terminal, with handles 0 and 1 on CON, the machine's
//   screen is put aside and the program has the terminal in its normal
//   mode; afterwards the terminal is taken back and the screen repainted.
// - Headless, or with a standard handle redirected, the program's input and
//   output go through the DOS handles (host_command_relay.h).
// - It works in the host folder of the current DOS directory, or in the
//   door's own working folder when that directory is not on a host folder.
// - It has the door process's host environment, not DOS's.
// - Its exit status is the return code; kReturnCodeOfSignal (255) when a
//   signal ended it or it could not be started.
//
// The program's edge serves it on Z: for a program whose edge asks for it
// (ProgramEdge::servesHostCommand: glyphrack's), and only the sysop's DOS
// shell, run from the local keyboard, reaches it: nothing a caller sends
// becomes its command.
#pragma once
#include <cstdint>
#include <string>

namespace host {

constexpr char kHostCommandDosName[] = "LINUX.COM";

uint8_t HostCommandMain(uint16_t pspSegment);

// The command in the tail at PSP:80h: blanks around it dropped, code page
// 437 above 7Fh as UTF-8.
std::string HostCommandOfTail(uint16_t pspSegment);

// The host folder of the current DOS directory; empty when it is on no host
// folder drive.
std::string HostFolderOfCurrentDirectory(uint16_t pspSegment);

}  // namespace host
