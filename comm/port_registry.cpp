#include "comm/null_driver.h"
#include "comm/port.h"
#include "pc/runtime/exit.h"

namespace {

PortDriverTable InitialTable() {
  PortDriverTable table{};
  // The null driver leaves the report slot alone, so it is never empty.
  table.ReportError = ReportError;
  return table;
}

pc::ExitProcedure exitBeforePortLayer = nullptr;

// The port layer's step of the exit chain: whatever the program left open
// is closed when it ends.
void PortLayerExit() {
  pc::exitProc = exitBeforePortLayer;
  CloseAllPorts();
}

}  // namespace

PortDriverTable PortDriver = InitialTable();
ComPort* PortRegistry[kRegistrySlots + 1] = {};

uint8_t FindEmptyRegistrySlot(uint8_t first, uint8_t last) {
  for (uint8_t slot = first; slot <= last; ++slot) {
    if (PortRegistry[slot] == nullptr) return slot;
  }
  return 0;
}

void CloseAllPorts() {
  for (uint8_t slot = 1; slot <= kRegistrySlots; ++slot) {
    // The close empties the slot it is handed.
    if (PortRegistry[slot] != nullptr) PortRegistry[slot]->closeProc(PortRegistry[slot]);
  }
}

void InitPortLayer() {
  InstallNullDriver();
  for (ComPort*& slot : PortRegistry) slot = nullptr;
  // Once in the chain is enough, however often the layer is started.
  if (pc::exitProc == PortLayerExit) return;
  exitBeforePortLayer = pc::exitProc;
  pc::exitProc = PortLayerExit;
}
