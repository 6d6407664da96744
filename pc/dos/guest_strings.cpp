#include "pc/dos/guest_strings.h"

#include "pc/core/memory.h"

namespace pc {

std::optional<std::string> ReadAsciiz(uint16_t segment, uint16_t offset, size_t maxBytes) {
  std::string text;
  for (size_t i = 0; i <= maxBytes; ++i) {
    uint8_t c = PeekByte(segment, uint16_t(offset + i));
    if (c == 0) return text;
    text.push_back(char(c));
  }
  return std::nullopt;
}

void WriteAsciiz(uint16_t segment, uint16_t offset, std::string_view text) {
  CopyToMemory(segment, offset, text.data(), uint32_t(text.size()));
  PokeByte(segment, uint16_t(offset + text.size()), 0);
}

}  // namespace pc
