#include "pc/core/machine.h"

namespace pc {

namespace {

std::unique_ptr<Machine> g_machine;
size_t g_nextSlot = 0;

// What the machine's parts hold may refer to the machine while it is
// destroyed: parts first, then the events and routines, with the machine
// still current.
void TearDown(Machine& m) {
  m.parts.clear();
  m.scheduler = Scheduler{};
  m.natives = NativeTable{};
  m.idle = IdleState{};
  m.cpu = CpuState{};
}

}  // namespace

Machine* g_currentMachine = nullptr;
Memory* g_memory = nullptr;

Machine& BuildDefaultMachine() {
  if (!g_machine) ResetMachine();
  return *g_machine;
}

Memory& BuildDefaultMemory() { return BuildDefaultMachine().memory; }
CpuState& TheCpu() { return TheMachine().cpu; }
NativeTable& TheNatives() { return TheMachine().natives; }
IoBus& TheIoBus() { return TheMachine().io; }
PicPair& ThePicPair() { return TheMachine().pic; }
ClockState& TheClock() { return TheMachine().clock; }
Scheduler& TheScheduler() { return TheMachine().scheduler; }
IdleState& TheIdle() { return TheMachine().idle; }

bool MachineExists() { return g_machine != nullptr; }

size_t NextMachinePartSlot() { return g_nextSlot++; }

void ResetMachine(const MachineConfig& config) {
  if (g_machine) TearDown(*g_machine);
  g_currentMachine = nullptr;
  g_memory = nullptr;
  g_machine.reset();
  g_machine = std::make_unique<Machine>();
  Machine& m = *g_machine;
  g_currentMachine = &m;
  g_memory = &m.memory;
  m.config = config;
  StartClock(m.clock, config.clock);
  AttachIo(kPicMasterCommand, kPicPortsPerChip, &m.pic);
  AttachIo(kPicSlaveCommand, kPicPortsPerChip, &m.pic);
  InstallVectorTable();
}

}  // namespace pc
