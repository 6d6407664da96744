// The command tail and the environment block as a program may find them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/runtime/program_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& word : pc::SplitCommandTail(bytes)) {
    if (word.empty()) __builtin_trap();
  }
  size_t split = bytes.find('=');
  std::string_view name = bytes.substr(0, split == std::string_view::npos ? 0 : split);
  std::string value = pc::EnvironmentValue(bytes, name);
  if (value.size() > bytes.size()) __builtin_trap();
  std::string path = pc::ProgramPathIn(bytes);
  if (path.size() > bytes.size()) __builtin_trap();
  return 0;
}
