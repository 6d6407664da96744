#include "pc/core/machine.h"

namespace pc {

namespace {
std::unique_ptr<Machine> g_machine;
size_t g_nextSlot = 0;
}  // namespace

void InstallCoreDevices(Machine& m);  // interrupts.cpp
void ResetClock(Machine& m);          // clock.cpp

Machine* g_currentMachine = nullptr;
uint8_t* g_memoryBase = nullptr;

Machine& BuildDefaultMachine() {
  if (!g_machine) ResetMachine();
  return *g_machine;
}

uint8_t* BuildDefaultMemory() { return BuildDefaultMachine().memory.bytes; }

bool MachineExists() { return g_machine != nullptr; }

size_t NextMachinePartSlot() { return g_nextSlot++; }

void ResetMachine(const MachineConfig& config) {
  // Parts may refer to the machine while they are destroyed.
  if (g_machine) g_machine->parts.clear();
  g_currentMachine = nullptr;
  g_machine.reset();
  g_machine = std::make_unique<Machine>();
  g_currentMachine = g_machine.get();
  g_memoryBase = g_machine->memory.bytes;
  g_machine->config = config;
  ResetClock(*g_machine);
  InstallCoreDevices(*g_machine);
}

}  // namespace pc
