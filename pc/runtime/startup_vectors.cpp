#include "pc/runtime/startup_vectors.h"

#include <memory>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"

namespace pc {

namespace {

// Kept in the machine, as the vector table is: a new machine starts with none.
struct KeptVectors : MachinePart {
  std::array<FarPtr, kRuntimeVectors.size()> vectors{};
};

}  // namespace

void SaveStartupVectors() {
  auto kept = std::make_unique<KeptVectors>();
  for (size_t i = 0; i < kRuntimeVectors.size(); ++i)
    kept->vectors[i] = GetVector(kRuntimeVectors[i]);
  InstallMachinePart(std::move(kept));
}

void ForgetStartupVectors() { InstallMachinePart(std::unique_ptr<KeptVectors>()); }

void SwapRuntimeVectors() {
  KeptVectors* kept = FindMachinePart<KeptVectors>();
  if (kept == nullptr) return;
  // No delivery point lies between the writes: no interrupt sees a table
  // half exchanged.
  for (size_t i = 0; i < kRuntimeVectors.size(); ++i) {
    FarPtr live = GetVector(kRuntimeVectors[i]);
    SetVector(kRuntimeVectors[i], kept->vectors[i]);
    kept->vectors[i] = live;
  }
}

}  // namespace pc
