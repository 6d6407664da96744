#include "comm/null_driver.h"
#include "comm/port.h"

namespace {

PortDriverTable InitialTable() {
  PortDriverTable table{};
  // The null driver leaves the report slot alone, so it is never empty.
  table.ReportError = ReportError;
  return table;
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
}
