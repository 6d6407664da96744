#include "pc/core/memory.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// Calls the watch of each watched range that the size bytes from a touch.
inline void BeforeRead(uint32_t a, uint32_t size, MemoryRead kind) {
  for (const ReadWatch& w : TheMemory().watches) {
    if (a - w.first < w.size || w.first - a < size) w.beforeRead(kind);
  }
}

}  // namespace

void WatchReads(uint32_t firstLinear, uint32_t size, void (*beforeRead)(MemoryRead kind)) {
  TheMemory().watches.push_back(ReadWatch{firstLinear & kAddressMask, size, beforeRead});
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint32_t a = Linear(segment, offset);
  BeforeRead(a, 1, MemoryRead::kTyped);
  return TheMemory().bytes[a];
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint32_t a = Linear(segment, offset);
  BeforeRead(a, 2, MemoryRead::kTyped);
  const uint8_t* m = TheMemory().bytes;
  return uint16_t(m[a] | m[(a + 1) & kAddressMask] << 8);
}

uint32_t PeekDword(uint16_t segment, uint16_t offset) {
  uint32_t a = Linear(segment, offset);
  BeforeRead(a, 4, MemoryRead::kTyped);
  const uint8_t* m = TheMemory().bytes;
  uint32_t v = 0;
  for (uint32_t i = 4; i-- > 0;) v = v << 8 | m[(a + i) & kAddressMask];
  return v;
}

FarPtr PeekFarPtr(uint16_t segment, uint16_t offset) {
  return FarPtr{PeekWord(segment, uint16_t(offset + 2)), PeekWord(segment, offset)};
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  TheMemory().bytes[Linear(segment, offset)] = value;
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  uint32_t a = Linear(segment, offset);
  uint8_t* m = TheMemory().bytes;
  m[a] = uint8_t(value & 0xFF);
  m[(a + 1) & kAddressMask] = uint8_t(value >> 8);
}

void PokeDword(uint16_t segment, uint16_t offset, uint32_t value) {
  uint32_t a = Linear(segment, offset);
  uint8_t* m = TheMemory().bytes;
  for (uint32_t i = 0; i < 4; ++i) m[(a + i) & kAddressMask] = uint8_t(value >> (8 * i));
}

void PokeFarPtr(uint16_t segment, uint16_t offset, FarPtr value) {
  PokeWord(segment, offset, value.offset);
  PokeWord(segment, uint16_t(offset + 2), value.segment);
}

// A copy runs in pieces that end at the top of the address space, where
// the next byte is at 0 again.
void CopyToMemory(uint16_t segment, uint16_t offset, const void* data, uint32_t size) {
  uint32_t a = Linear(segment, offset);
  uint8_t* m = TheMemory().bytes;
  const uint8_t* src = static_cast<const uint8_t*>(data);
  while (size > 0) {
    uint32_t piece = std::min(size, kMemorySize - a);
    std::memcpy(m + a, src, piece);
    src += piece;
    size -= piece;
    a = (a + piece) & kAddressMask;
  }
}

void CopyFromMemory(uint16_t segment, uint16_t offset, void* data, uint32_t size) {
  uint32_t a = Linear(segment, offset);
  BeforeRead(a, size, MemoryRead::kCopy);
  const uint8_t* m = TheMemory().bytes;
  uint8_t* dst = static_cast<uint8_t*>(data);
  while (size > 0) {
    uint32_t piece = std::min(size, kMemorySize - a);
    std::memcpy(dst, m + a, piece);
    dst += piece;
    size -= piece;
    a = (a + piece) & kAddressMask;
  }
}

uint8_t* RangeToCopyIn(uint16_t segment, uint16_t offset, uint32_t size) {
  uint32_t a = Linear(segment, offset);
  if (size > kMemorySize - a) return nullptr;
  return TheMemory().bytes + a;
}

const uint8_t* RangeToCopyOut(uint16_t segment, uint16_t offset, uint32_t size) {
  uint32_t a = Linear(segment, offset);
  if (size > kMemorySize - a) return nullptr;
  BeforeRead(a, size, MemoryRead::kCopy);
  return TheMemory().bytes + a;
}

}  // namespace pc
