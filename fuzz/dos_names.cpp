// DOS names from a program: path parsing, 8.3 forms and FCB parsing must
// take any bytes without crashing or reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/core/machine.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/fcb.h"
#include "pc/dos/short_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    pc::ResetMachine();
    pc::InstallDos();
    return true;
  }();
  (void)ready;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::array<std::vector<std::string>, pc::kDriveCount> dirs{};
  dirs[pc::kDriveC] = {"BBS", "NODE1"};
  pc::DosPathParts parts = pc::ParseDosPath(text, pc::kDriveC, dirs);
  if (parts.error == pc::kErrNone && parts.drive >= pc::kDriveCount) __builtin_trap();
  for (const std::string& c : parts.components) {
    if (c.empty() || c == "." || c == "..") __builtin_trap();
  }
  if (pc::ShortNameOf(text) && pc::FcbFormOfName(text).size() != pc::kFcbNameForm) {
    __builtin_trap();
  }
  if (pc::FcbFormOfPattern(text).size() != pc::kFcbNameForm) __builtin_trap();
  size_t used = 0;
  pc::ParseNameIntoFcb(text, uint8_t(size), 0x5000, 0, &used);
  if (used > size) __builtin_trap();
  return 0;
}
