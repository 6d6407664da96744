#include "pc/boot.h"

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/serial/serial.h"

namespace pc {

void BootMachine(const MachineConfig& config) {
  ResetMachine(config);
  InstallBios();
  InstallDos();
  InstallSerial();
}

}  // namespace pc
