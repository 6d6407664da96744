// The command line and the BBS's files for the node.
#pragma once

// Reads the switches in two passes around the drop file and the BBS
// configuration. Neither switches nor BBS files are read yet, so the session
// keeps its initial values: no drop file, no configuration, local mode.
void ParseCommandLine();
