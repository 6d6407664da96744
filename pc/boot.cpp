#include "pc/boot.h"

#include "pc/bios/bios.h"
#include "pc/command/command.h"
#include "pc/dos/dos.h"
#include "pc/dos/native_program.h"
#include "pc/serial/serial.h"
#include "pc/xmem/expanded_memory.h"
#include "pc/xmem/extended_memory.h"

namespace pc {

void BootMachine(const MachineConfig& config) {
  ResetMachine(config);
  InstallBios();
  InstallDos();
  // The command interpreter, where COMSPEC finds it: Z:\COMMAND.COM.
  ServeNativeProgram(command::kCommandName, command::CommandMain);
  InstallSerial();
  InstallExpandedMemory(config.expandedMemoryKb);
  InstallExtendedMemory(config.extendedMemoryKb);
}

}  // namespace pc
