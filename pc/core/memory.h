// The first megabyte of the emulated PC, addressed segment:offset.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/core/current_part.h"

namespace pc {

// A real-mode far address.
struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;
  friend bool operator==(const FarPtr&, const FarPtr&) = default;
  bool IsNull() const { return segment == 0 && offset == 0; }
};

constexpr uint32_t kMemorySize = 0x100000;  // 1 MiB; addresses wrap at 20 bits as with A20 off
constexpr uint32_t kAddressMask = kMemorySize - 1;

constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((uint32_t(segment) << 4) + offset) & kAddressMask;
}
constexpr uint32_t Linear(FarPtr p) { return Linear(p.segment, p.offset); }

// Well-known places.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kRomSegment = 0xF000;
constexpr uint16_t kColourTextSegment = 0xB800;
constexpr uint16_t kMonoTextSegment = 0xB000;

// How the program reads watched memory: a typed read is a look at a value
// (a poll, when it repeats); a block copy moves data.
enum class MemoryRead { kTyped, kCopy };

// A range of memory whose owner brings it up to date only when the program
// reads it (the BIOS's tick count): the owner is called before each read
// that touches the range.
struct ReadWatch {
  uint32_t first = 0;  // linear address
  uint32_t size = 0;
  void (*beforeRead)(MemoryRead kind) = nullptr;
};

struct Memory {
  uint8_t bytes[kMemorySize];
  std::vector<ReadWatch> watches;
};

// The memory of the current machine.
inline Memory& TheMemory() { return Current<Memory>(); }

// Raw access by linear address, for block copies and the machine's own
// devices (no watch is called). The caller keeps within 1 MiB.
inline uint8_t* MemoryAt(uint32_t linear) { return TheMemory().bytes + (linear & kAddressMask); }

// Registers a watch on size bytes from a linear address.
void WatchReads(uint32_t firstLinear, uint32_t size, void (*beforeRead)(MemoryRead kind));

// Typed access. Reads of a watched range call its watch first.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
uint32_t PeekDword(uint16_t segment, uint16_t offset);
FarPtr PeekFarPtr(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
void PokeDword(uint16_t segment, uint16_t offset, uint32_t value);
void PokeFarPtr(uint16_t segment, uint16_t offset, FarPtr value);

// Copies between host buffers and emulated memory (wrapping at 1 MiB).
void CopyToMemory(uint16_t segment, uint16_t offset, const void* data, uint32_t size);
void CopyFromMemory(uint16_t segment, uint16_t offset, void* data, uint32_t size);

// A range as one run of host bytes, for a transfer straight between a file
// and emulated memory without a copy on the way; null where the range wraps
// at 1 MiB (the caller copies then). The range to be copied out has its
// watches called first, as CopyFromMemory does, so its bytes are current.
uint8_t* RangeToCopyIn(uint16_t segment, uint16_t offset, uint32_t size);
const uint8_t* RangeToCopyOut(uint16_t segment, uint16_t offset, uint32_t size);

}  // namespace pc
