#include "pc/boot.h"

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"

namespace pc {

void BootMachine(const MachineConfig& config) {
  ResetMachine(config);
  InstallBios();
  InstallDos();
}

}  // namespace pc
