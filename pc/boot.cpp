#include "pc/boot.h"

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/serial/serial.h"
#include "pc/xmem/expanded_memory.h"
#include "pc/xmem/extended_memory.h"

namespace pc {

void BootMachine(const MachineConfig& config) {
  ResetMachine(config);
  InstallBios();
  InstallDos();
  InstallSerial();
  InstallExpandedMemory(config.expandedMemoryKb);
  InstallExtendedMemory(config.extendedMemoryKb);
}

}  // namespace pc
