#include <algorithm>
#include <cstdint>

#include "pc/core/memory.h"
#include "pc/runtime/program_args.h"
#include "pc/runtime/program_psp.h"

namespace pc {

namespace {

constexpr uint16_t kPspCommandTail = 0x80;
constexpr size_t kLongestTail = 127;
constexpr char kTailEnd = '\r';
constexpr unsigned char kBlank = ' ';

bool IsBlank(char ch) { return static_cast<unsigned char>(ch) <= kBlank; }

std::string CommandTail() {
  uint16_t psp = ProgramPsp();
  if (psp == 0) return {};
  size_t length = std::min<size_t>(PeekByte(psp, kPspCommandTail), kLongestTail);
  std::string tail(length, '\0');
  CopyFromMemory(psp, kPspCommandTail + 1, tail.data(), uint32_t(length));
  return tail.substr(0, tail.find(kTailEnd));
}

}  // namespace

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && IsBlank(tail[i])) ++i;
    size_t start = i;
    while (i < tail.size() && !IsBlank(tail[i])) ++i;
    if (i > start) words.emplace_back(tail.substr(start, i - start));
  }
  return words;
}

int ParamCount() { return int(SplitCommandTail(CommandTail()).size()); }

std::string ParamStr(int index) {
  if (index == 0) return ProgramPathIn(ProgramEnvironmentBlock());
  std::vector<std::string> words = SplitCommandTail(CommandTail());
  if (index < 0 || size_t(index) > words.size()) return {};
  return words[size_t(index) - 1];
}

}  // namespace pc
