// The command line: switches read in two passes around the reading of the
// drop file and the BBS configuration.
#pragma once
#include <cstdint>

// Pass 1 (only with arguments): every argument must be a switch, "/" or "-"
// and at least one more character, else error 1; "?" shows the help, "D"
// writes the local screen through the video BIOS, "N" picks the node, "Q"
// silences the bell locally. Then the BBS directory, the drop file and the
// configuration are read. Pass 2: "A" no ANSI, "C" no carrier check, "I" the
// internal emulator, "L" local mode, "T" no time limit. Letters of the other
// pass and letters of no switch are ignored. With a text drop file the node
// is the file's unless "-N" was given. When it returns, the node, the modes
// and the console's way of writing are final.
void ParseCommandLine();

// Error numbers of AbnormalTermination, which are also the error levels.
constexpr uint8_t kBadArgument = 1;
constexpr uint8_t kBadNodeValue = 2;

// The help screen on the local console; ends the program with level 0.
[[noreturn]] void ShowSwitchHelp();
// The report of error n on the local console; ends the program with level n.
[[noreturn]] void AbnormalTermination(uint8_t n);
