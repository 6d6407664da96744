#include "doorkit/sysop/sysop_fields.h"

#include "doorkit/session.h"

namespace {
constexpr int kBitsPerByte = 8;
constexpr int kDwordBytes = 4;
constexpr uint16_t kByteMask = 0xFF;
}  // namespace

uint8_t DropByte(uint16_t offset) { return DoorSession.dropRecord[offset]; }

uint16_t DropWord(uint16_t offset) {
  return static_cast<uint16_t>(DoorSession.dropRecord[offset] | DoorSession.dropRecord[offset + 1]
                                                                    << kBitsPerByte);
}

int32_t DropDword(uint16_t offset) {
  uint32_t value = 0;
  for (int i = kDwordBytes - 1; i >= 0; --i) {
    value = value << kBitsPerByte | DoorSession.dropRecord[offset + i];
  }
  return static_cast<int32_t>(value);
}

void SetDropByte(uint16_t offset, uint8_t value) { DoorSession.dropRecord[offset] = value; }

void SetDropWord(uint16_t offset, uint16_t value) {
  DoorSession.dropRecord[offset] = static_cast<uint8_t>(value & kByteMask);
  DoorSession.dropRecord[offset + 1] = static_cast<uint8_t>(value >> kBitsPerByte);
}
