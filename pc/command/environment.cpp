#include "pc/command/environment.h"

#include "pc/command/dos_calls.h"
#include "pc/command/text.h"
#include "pc/core/memory.h"

namespace pc::command {

namespace {

constexpr uint16_t kParagraph = 16;
constexpr uint16_t kMaxEnvironmentBytes = 32768;
constexpr uint16_t kProgramNameCount = 1;
constexpr uint16_t kPspEnvironment = 0x2C;

std::string StringAt(uint16_t segment, uint16_t offset, uint16_t* end) {
  std::string s;
  while (*end = offset, offset < kMaxEnvironmentBytes) {
    char c = char(PeekByte(segment, offset++));
    if (c == 0) {
      *end = offset;
      return s;
    }
    s.push_back(c);
  }
  return s;
}

// The bytes of a block: strings, the empty one, the count and the name.
std::string Layout(const std::vector<std::string>& strings, const std::string& programName) {
  std::string bytes;
  for (const std::string& s : strings) bytes += s + '\0';
  bytes += '\0';
  bytes += char(kProgramNameCount);
  bytes += '\0';
  bytes += programName + '\0';
  return bytes;
}

}  // namespace

std::vector<std::string> ReadEnvironment(uint16_t segment) {
  std::vector<std::string> strings;
  if (segment == 0) return strings;
  uint16_t offset = 0;
  for (;;) {
    uint16_t end = offset;
    std::string s = StringAt(segment, offset, &end);
    if (s.empty()) break;
    strings.push_back(s);
    offset = end;
  }
  return strings;
}

std::string ReadProgramName(uint16_t segment) {
  if (segment == 0) return {};
  uint16_t offset = 0;
  for (;;) {
    uint16_t end = offset;
    std::string s = StringAt(segment, offset, &end);
    offset = end;
    if (s.empty()) break;
  }
  if (PeekWord(segment, offset) != kProgramNameCount) return {};
  uint16_t end = 0;
  return StringAt(segment, uint16_t(offset + 2), &end);
}

bool MakeOwnEnvironment(Shell& shell, uint16_t inherited, uint16_t minimumBytes) {
  std::vector<std::string> strings = ReadEnvironment(inherited);
  if (shell.ownName.empty()) shell.ownName = ReadProgramName(inherited);
  std::string bytes = Layout(strings, shell.ownName);
  size_t size = std::max<size_t>(bytes.size(), minimumBytes);
  size = std::min<size_t>((size + kParagraph - 1) / kParagraph * kParagraph, kMaxEnvironmentBytes);
  std::optional<uint16_t> segment = AllocateBlock(uint16_t(size / kParagraph));
  if (!segment) return false;
  shell.environment = *segment;
  shell.environmentBytes = uint16_t(size);
  CopyToMemory(*segment, 0, bytes.data(), uint32_t(std::min(bytes.size(), size)));
  PokeWord(shell.psp, kPspEnvironment, *segment);
  return true;
}

std::optional<std::string> GetVariable(const Shell& shell, std::string_view name) {
  std::string key = Upper(name) + "=";
  for (const std::string& s : ReadEnvironment(shell.environment)) {
    if (Upper(s.substr(0, key.size())) == key) return s.substr(key.size());
  }
  return std::nullopt;
}

bool SetVariable(Shell& shell, std::string_view name, std::string_view value) {
  std::string key = Upper(name);
  std::vector<std::string> strings;
  for (const std::string& s : ReadEnvironment(shell.environment)) {
    if (Upper(s.substr(0, key.size() + 1)) != key + "=") strings.push_back(s);
  }
  if (!value.empty()) strings.push_back(key + "=" + std::string(value));
  std::string bytes = Layout(strings, shell.ownName);
  if (bytes.size() > shell.environmentBytes) return false;
  CopyToMemory(shell.environment, 0, bytes.data(), uint32_t(bytes.size()));
  return true;
}

}  // namespace pc::command
