#include "pc/core/machine.h"

namespace pc {

namespace {

std::unique_ptr<Machine> g_machine;
size_t g_nextSlot = 0;

// Points the core's parts at this machine's, or at none.
void MakeCurrent(Machine* m) {
  g_currentMachine = m;
  CurrentPart<Memory>::instance = m ? &m->memory : nullptr;
  CurrentPart<CpuState>::instance = m ? &m->cpu : nullptr;
  CurrentPart<NativeTable>::instance = m ? &m->natives : nullptr;
  CurrentPart<IoBus>::instance = m ? &m->io : nullptr;
  CurrentPart<PicPair>::instance = m ? &m->pic : nullptr;
  CurrentPart<ClockState>::instance = m ? &m->clock : nullptr;
  CurrentPart<Scheduler>::instance = m ? &m->scheduler : nullptr;
  CurrentPart<IdleState>::instance = m ? &m->idle : nullptr;
}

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

Machine& BuildDefaultMachine() {
  if (!g_machine) ResetMachine();
  return *g_machine;
}

void BuildDefaultMachineIfNone() { BuildDefaultMachine(); }

bool MachineExists() { return g_machine != nullptr; }

size_t NextMachinePartSlot() { return g_nextSlot++; }

void ResetMachine(const MachineConfig& config) {
  if (g_machine) TearDown(*g_machine);
  MakeCurrent(nullptr);
  g_machine.reset();
  g_machine = std::make_unique<Machine>();
  Machine& m = *g_machine;
  MakeCurrent(&m);
  m.config = config;
  StartClock(m.clock, config.clock);
  AttachIo(kPicMasterCommand, kPicPortsPerChip, &m.pic);
  AttachIo(kPicSlaveCommand, kPicPortsPerChip, &m.pic);
  InstallVectorTable();
}

}  // namespace pc
