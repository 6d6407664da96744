// The headless screen dump: at the end of the program the final screen goes
// to PATH as UTF-8 text, one line per screen row with every cell (trailing
// blanks kept), and to PATH.attr as the attribute bytes, two upper-case
// hexadecimal digits per cell, one line per row.
#pragma once
#include <string>

namespace host {

// Remembers where the dump goes (so that a fatal signal can still write it).
void SetScreenDumpPath(const std::string& path);
// Writes both files from the machine's video memory. Uses only open, write
// and close on fixed buffers: safe in a signal handler. False when a file
// could not be written (or no path is set).
bool WriteScreenDump();

}  // namespace host
