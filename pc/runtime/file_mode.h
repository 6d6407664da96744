// The DOS open-mode byte every file open of the program uses: access in bits
// 0-2 (0 read, 1 write, 2 read/write), sharing mode in bits 4-6 (0
// compatibility, 10h deny all, 20h deny write, 30h deny read, 40h deny none).
// Record files open with it as it stands; text files keep its sharing bits
// and put their own access in.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint8_t kAccessRead = 0x00;
constexpr uint8_t kAccessWrite = 0x01;
constexpr uint8_t kAccessReadWrite = 0x02;
constexpr uint8_t kAccessBits = 0x07;
constexpr uint8_t kSharingBits = 0x70;
// Read/write access, compatibility sharing.
constexpr uint8_t kDefaultFileMode = kAccessReadWrite;

extern uint8_t fileMode;

// fileMode with its access replaced by `access`.
inline uint8_t OpenModeWithAccess(uint8_t access) {
  return uint8_t((fileMode & ~kAccessBits) | access);
}

}  // namespace pc
