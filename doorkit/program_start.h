// The program's start: each subsystem's initialisation, in the order the
// door kit relies on, before the door's own statements.
#pragma once

// The language runtime and the console runtime are started by the runtime
// before the program's main; this runs the rest: the serial library's port
// layer, UART driver and timers, the shell, the local console's emulator
// and the kit.
void RunSubsystemInitialisations();
