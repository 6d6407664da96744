// The host's requests to stop the program: SIGHUP (the line to the caller
// went away) asks for level 99, as a lost carrier ends it; SIGTERM and
// SIGINT (asked to stop) ask for 255, as Ctrl-Break does. The handler only
// passes the request on (pc::RequestStop); the runtime acts on it.
#pragma once

namespace host {

// Once installed they stay for the life of the process (see RemoveTraps in
// runtime_traps.cpp).
void InstallStopSignals();

// The level a stop signal ends the program with.
int StopLevelForSignal(int signal);

}  // namespace host
