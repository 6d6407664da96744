#include "pc/core/memory.h"

#include "pc/core/clock.h"
#include "pc/core/idle.h"
#include "pc/core/machine.h"

namespace pc {

namespace {

constexpr uint32_t kBiosDataStart = 0x400;
constexpr uint32_t kBiosDataSize = 0x100;

// The BIOS keeps the tick at 0040:006C; bring it up to date before a program
// looks at the data area, and count the look as a poll.
inline void WatchRead(uint32_t linear) {
  if (linear - kBiosDataStart < kBiosDataSize) {
    SyncBiosTick();
    NotePoll();
  }
}

}  // namespace

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint32_t a = Linear(segment, offset);
  WatchRead(a);
  return TheMachine().memory.bytes[a];
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint32_t a = Linear(segment, offset);
  WatchRead(a);
  const uint8_t* m = TheMachine().memory.bytes;
  return uint16_t(m[a] | (m[(a + 1) & kAddressMask] << 8));
}

uint32_t PeekDword(uint16_t segment, uint16_t offset) {
  uint32_t a = Linear(segment, offset);
  WatchRead(a);
  const uint8_t* m = TheMachine().memory.bytes;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | m[(a + i) & kAddressMask];
  return v;
}

FarPtr PeekFarPtr(uint16_t segment, uint16_t offset) {
  return FarPtr{PeekWord(segment, uint16_t(offset + 2)), PeekWord(segment, offset)};
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  TheMachine().memory.bytes[Linear(segment, offset)] = value;
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  uint32_t a = Linear(segment, offset);
  uint8_t* m = TheMachine().memory.bytes;
  m[a] = value & 0xFF;
  m[(a + 1) & kAddressMask] = value >> 8;
}

void PokeDword(uint16_t segment, uint16_t offset, uint32_t value) {
  uint32_t a = Linear(segment, offset);
  uint8_t* m = TheMachine().memory.bytes;
  for (int i = 0; i < 4; ++i) m[(a + i) & kAddressMask] = (value >> (8 * i)) & 0xFF;
}

void PokeFarPtr(uint16_t segment, uint16_t offset, FarPtr value) {
  PokeWord(segment, offset, value.offset);
  PokeWord(segment, uint16_t(offset + 2), value.segment);
}

void CopyToMemory(uint16_t segment, uint16_t offset, const void* data, uint32_t size) {
  uint32_t a = Linear(segment, offset);
  uint8_t* m = TheMachine().memory.bytes;
  const uint8_t* src = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < size; ++i) m[(a + i) & kAddressMask] = src[i];
}

void CopyFromMemory(uint16_t segment, uint16_t offset, void* data, uint32_t size) {
  uint32_t a = Linear(segment, offset);
  if (a - kBiosDataStart < kBiosDataSize) SyncBiosTick();
  const uint8_t* m = TheMachine().memory.bytes;
  uint8_t* dst = static_cast<uint8_t*>(data);
  for (uint32_t i = 0; i < size; ++i) dst[i] = m[(a + i) & kAddressMask];
}

}  // namespace pc
