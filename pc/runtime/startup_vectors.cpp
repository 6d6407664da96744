#include "pc/runtime/startup_vectors.h"

#include <memory>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"

namespace pc {

namespace {

// Kept in the machine, as the vector table is: a new machine starts with none.
struct KeptVectors : MachinePart {
  bool kept = false;
  std::array<FarPtr, kRuntimeVectors.size()> vectors{};
};

KeptVectors& Kept() {
  KeptVectors* part = FindMachinePart<KeptVectors>();
  return part ? *part : InstallMachinePart(std::make_unique<KeptVectors>());
}

}  // namespace

void SaveStartupVectors() {
  KeptVectors& kept = Kept();
  for (size_t i = 0; i < kRuntimeVectors.size(); ++i)
    kept.vectors[i] = GetVector(kRuntimeVectors[i]);
  kept.kept = true;
}

void ForgetStartupVectors() { Kept().kept = false; }

void SwapRuntimeVectors() {
  KeptVectors* kept = FindMachinePart<KeptVectors>();
  if (kept == nullptr || !kept->kept) return;
  // No delivery point lies between the writes: no interrupt sees a table
  // half exchanged.
  for (size_t i = 0; i < kRuntimeVectors.size(); ++i) {
    FarPtr live = GetVector(kRuntimeVectors[i]);
    SetVector(kRuntimeVectors[i], kept->vectors[i]);
    kept->vectors[i] = live;
  }
}

}  // namespace pc
