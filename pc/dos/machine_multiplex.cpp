#include "pc/dos/machine_multiplex.h"

#include <array>
#include <memory>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"

namespace pc {

namespace {

constexpr uint8_t kMultiplexVector = 0x2F;
constexpr size_t kMultiplexIds = 256;

struct MachineMultiplex : MachinePart {
  FarPtr ours{};
  FarPtr previous{};  // the handler int 2Fh had before ours
  std::array<MultiplexService, kMultiplexIds> services{};
};

void Multiplex(Regs& regs) {
  MachineMultiplex& multiplex = MachinePartOf<MachineMultiplex>();
  if (MultiplexService service = multiplex.services[regs.ah()]) return service(regs);
  CallFar(multiplex.previous, regs);
}

}  // namespace

void ServeOnMultiplex(uint8_t id, MultiplexService service) {
  MachineMultiplex* multiplex = FindMachinePart<MachineMultiplex>();
  if (!multiplex) {
    multiplex = &InstallMachinePart(std::make_unique<MachineMultiplex>());
    multiplex->ours = AllocateNativeStub(Multiplex, "machine services int 2Fh");
  }
  multiplex->services[id] = service;
  FarPtr current = GetVector(kMultiplexVector);
  if (current == multiplex->ours) return;
  multiplex->previous = current;
  SetVector(kMultiplexVector, multiplex->ours);
}

}  // namespace pc
