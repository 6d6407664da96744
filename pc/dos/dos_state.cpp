#include "pc/dos/dos_state.h"

#include <unistd.h>

namespace pc {

DosState::~DosState() {
  for (SftEntry& e : sft) {
    if (e.fd >= 0) close(e.fd);
  }
}

DosState& Dos() { return MachinePartOf<DosState>(); }

}  // namespace pc
