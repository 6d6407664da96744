// The program's arguments and environment come from outside: any of them
// must give a well-formed arena, environment block and command tail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/dos/arena.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    pc::ResetMachine();
    pc::InstallDos();
    return true;
  }();
  (void)ready;
  // Lines before an empty line are arguments, the rest the environment.
  std::vector<std::string> args, environment;
  std::string line;
  bool inEnvironment = false;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != '\n') {
      line.push_back(char(data[i]));
      continue;
    }
    if (line.empty() && !inEnvironment)
      inEnvironment = true;
    else
      (inEnvironment ? environment : args).push_back(line);
    line.clear();
  }
  // A tail too long is refused, never cut; any other load succeeds.
  if (!pc::LoadProgram(args, environment)) {
    if (pc::CommandTailChars(args) <= 126) __builtin_trap();
    return 0;
  }
  uint16_t psp = pc::CurrentPsp();
  if (pc::PeekByte(psp, 0x80) > 126) __builtin_trap();
  if (pc::PeekByte(psp, uint16_t(0x81 + pc::PeekByte(psp, 0x80))) != 0x0D) __builtin_trap();
  uint16_t mcb = pc::kFirstMcbSegment;
  for (int blocks = 0;; ++blocks) {
    uint8_t type = pc::PeekByte(mcb, pc::kMcbType);
    if (blocks > 2 || (type != pc::kMcbMiddle && type != pc::kMcbLast)) __builtin_trap();
    if (type == pc::kMcbLast) break;
    mcb = uint16_t(mcb + pc::PeekWord(mcb, pc::kMcbSize) + 1);
  }
  if (mcb + 1 + pc::PeekWord(mcb, pc::kMcbSize) != pc::kTopOfConventionalMemory) __builtin_trap();
  return 0;
}
