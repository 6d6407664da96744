#include "pc/dos/dos_state.h"

namespace pc {

DosState& Dos() { return MachinePartOf<DosState>(); }

DosDrive* DriveOf(uint8_t drive) {
  return drive < kDriveCount ? Dos().drives[drive].get() : nullptr;
}

}  // namespace pc
