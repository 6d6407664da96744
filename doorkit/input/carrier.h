// The line watch shared by the output path and the key wait: a lost
// carrier, and a line that takes nothing more.
#pragma once

// True while carrier is watched and the modem no longer reports it.
bool CarrierLost();
// Ends the program with error level 99, after the line "No carrier...,
// Exiting with error level 99." on the local screen, when carrier is lost.
void EndIfCarrierLost();
// Ends the program with error level 99, as a lost carrier does, after the
// line "Line stalled..., Exiting with error level 99.": the line has taken
// nothing for so long that the caller is as good as gone.
[[noreturn]] void EndForStalledLine();
