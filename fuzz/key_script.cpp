// Arbitrary text as a key script: the parser either rejects it with a
// message or gives steps, and a machine booted with it types every stroke
// into the buffer without leaving the buffer's bounds.
#include "pc/bios/key_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/core/machine.h"

namespace {

constexpr uint16_t kHead = 0x1A, kTail = 0x1C, kBufferStart = 0x1E, kBufferEnd = 0x3E;
constexpr int kMaxReads = 64;

uint16_t BdaWord(uint16_t offset) {
  const uint8_t* p = pc::MemoryAt(pc::Linear(pc::kBiosDataSegment, offset));
  return uint16_t(p[0] | p[1] << 8);
}

void CheckPointer(uint16_t p) {
  if (p < kBufferStart || p >= kBufferEnd || (p & 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<pc::KeyScriptStep> steps;
  std::string error = pc::ParseKeyScript(text, steps);
  if (error.empty() == false && !steps.empty()) std::abort();
  if (error.empty() && steps.size() > text.size()) std::abort();
  for (const pc::KeyScriptStep& s : steps) {
    if (s.isWait && (s.waitNs < 0 || s.waitNs > int64_t(pc::kMaxKeyScriptWaitSeconds * 1e9) + 1)) {
      std::abort();
    }
  }
  if (!error.empty()) return 0;

  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  config.clock.startLocalSeconds = 0;
  config.keyScript = text;
  pc::ResetMachine(config);
  pc::InstallBios();
  // Read keys while the script has some; pauses pass on the manual clock.
  for (int i = 0; i < kMaxReads; ++i) {
    pc::Regs r;
    r.ax = 0x0100;
    pc::CallInterrupt(0x16, r);
    CheckPointer(BdaWord(kHead));
    CheckPointer(BdaWord(kTail));
    if (r.zero()) {
      pc::AdvanceClockNs(int64_t(pc::kMaxKeyScriptWaitSeconds) * 1'000'000'000);
      pc::CallInterrupt(0x16, r);
      if (r.zero()) break;
    }
    r.ax = 0x0000;
    pc::CallInterrupt(0x16, r);
  }
  return 0;
}
