// Start-up of the serial library, in the order the program's entry runs it:
// the port layer (null driver, empty registry, CloseAllPorts in the exit
// chain), the FOSSIL driver, the UART driver (installed last, so it is in
// force until the door chooses), the tick timers, the port operations.
#pragma once

void InitCommLibrary();
