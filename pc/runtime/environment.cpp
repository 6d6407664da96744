#include <cstdint>

#include "pc/core/memory.h"
#include "pc/runtime/program_args.h"
#include "pc/runtime/program_psp.h"

namespace pc {

namespace {

constexpr uint16_t kPspEnvironment = 0x2C;
// DOS keeps an environment to 32 KB; the path after it to 128 bytes.
constexpr size_t kLongestEnvironment = 32768;
constexpr size_t kLongestPath = 128;
constexpr size_t kCountBytes = 2;
constexpr std::string_view kBlockEnd("\0\0", 2);

char AsciiUpper(char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Where the strings end: at the zero that closes the block.
size_t StringsEnd(std::string_view block) {
  if (!block.empty() && block[0] == '\0') return 0;  // an empty environment
  size_t end = block.find(kBlockEnd);
  return end == std::string_view::npos ? block.size() : end + 1;
}

}  // namespace

std::string EnvironmentValue(std::string_view block, std::string_view name) {
  std::string_view strings = block.substr(0, StringsEnd(block));
  while (!strings.empty()) {
    size_t end = strings.find('\0');
    std::string_view entry = strings.substr(0, end);
    size_t equals = entry.find('=');
    if (equals != std::string_view::npos && SameName(entry.substr(0, equals), name)) {
      return std::string(entry.substr(equals + 1));
    }
    if (end == std::string_view::npos) break;
    strings.remove_prefix(end + 1);
  }
  return {};
}

std::string ProgramPathIn(std::string_view block) {
  size_t pathStart = StringsEnd(block) + 1 + kCountBytes;
  if (pathStart >= block.size()) return {};
  std::string_view path = block.substr(pathStart);
  return std::string(path.substr(0, path.find('\0')));
}

std::string ProgramEnvironmentBlock() {
  uint16_t psp = ProgramPsp();
  if (psp == 0) return {};
  uint16_t segment = PeekWord(psp, kPspEnvironment);
  if (segment == 0) return {};
  std::string block(kLongestEnvironment + 1 + kCountBytes + kLongestPath, '\0');
  CopyFromMemory(segment, 0, block.data(), uint32_t(block.size()));
  return block;
}

std::string GetEnv(std::string_view name) {
  return EnvironmentValue(ProgramEnvironmentBlock(), name);
}

}  // namespace pc
