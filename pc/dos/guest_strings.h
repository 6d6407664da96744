// Zero-terminated strings in emulated memory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// Longest name a DOS call reads before its terminating zero.
constexpr size_t kMaxDosNameBytes = 255;

// The string at segment:offset up to its zero; nothing when no zero comes
// within maxBytes.
std::optional<std::string> ReadAsciiz(uint16_t segment, uint16_t offset,
                                      size_t maxBytes = kMaxDosNameBytes);
// Writes text and a terminating zero.
void WriteAsciiz(uint16_t segment, uint16_t offset, std::string_view text);

}  // namespace pc
