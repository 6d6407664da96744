// The machine's own services on the multiplex interrupt 2Fh, each on an AH
// of its own from the range C0h-FFh that DOS leaves to programs (DAh the
// file services, DBh the log). One handler serves them all; every other
// call goes on to the handler that was there before, as a resident
// program's would.
#pragma once
#include <cstdint>

#include "pc/core/regs.h"

namespace pc {

using MultiplexService = void (*)(Regs& regs);

// Puts the service on AH = id, and the machine's handler on int 2Fh unless
// it is there already (DOS may be installed again on the same machine: the
// chain then keeps the handler from before the machine's, never its own).
void ServeOnMultiplex(uint8_t id, MultiplexService service);

}  // namespace pc
