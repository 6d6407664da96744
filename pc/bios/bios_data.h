// The BIOS data area at 0040:0000 as the BIOS itself reads and writes it.
// These accessors go straight to memory: the BIOS's own look at its data is
// not a program polling it.
#pragma once
#include <cstdint>

#include "pc/core/memory.h"

namespace pc {

// Offsets in segment 0040h.
constexpr uint16_t kBdaEquipment = 0x0010;
constexpr uint16_t kBdaMemorySizeKb = 0x0013;
constexpr uint16_t kBdaShiftFlags = 0x0017;
constexpr uint16_t kBdaShiftFlags2 = 0x0018;
constexpr uint16_t kBdaKeyHead = 0x001A;
constexpr uint16_t kBdaKeyTail = 0x001C;
constexpr uint16_t kBdaKeyBuffer = 0x001E;
constexpr uint16_t kBdaKeyBufferEnd = 0x003E;  // one past the last word
constexpr uint16_t kBdaVideoMode = 0x0049;
constexpr uint16_t kBdaColumns = 0x004A;
constexpr uint16_t kBdaPageSize = 0x004C;
constexpr uint16_t kBdaPageStart = 0x004E;
constexpr uint16_t kBdaCursorPositions = 0x0050;  // 8 pages, column then row
constexpr uint16_t kBdaCursorType = 0x0060;       // end line, then start line
constexpr uint16_t kBdaActivePage = 0x0062;
constexpr uint16_t kBdaCrtcBase = 0x0063;
constexpr uint16_t kBdaModeControl = 0x0065;
constexpr uint16_t kBdaPalette = 0x0066;
constexpr uint16_t kBdaBreakFlag = 0x0071;
constexpr uint16_t kBdaKeyBufferStart = 0x0080;
constexpr uint16_t kBdaKeyBufferLimit = 0x0082;
constexpr uint16_t kBdaRowsMinusOne = 0x0084;
constexpr uint16_t kBdaCharHeight = 0x0085;
constexpr uint16_t kBdaEgaInfo = 0x0087;
constexpr uint16_t kBdaEgaSwitches = 0x0088;
constexpr uint16_t kBdaKeyboardStatus = 0x0096;

constexpr uint8_t kBreakFlagBit = 0x80;
constexpr int kVideoPages = 8;

inline uint8_t* BdaAt(uint16_t offset) { return MemoryAt(Linear(kBiosDataSegment, offset)); }
inline uint8_t BdaByte(uint16_t offset) { return *BdaAt(offset); }
inline void SetBdaByte(uint16_t offset, uint8_t value) { *BdaAt(offset) = value; }
inline uint16_t BdaWord(uint16_t offset) {
  return uint16_t(BdaAt(offset)[0] | BdaAt(uint16_t(offset + 1))[0] << 8);
}
inline void SetBdaWord(uint16_t offset, uint16_t value) {
  BdaAt(offset)[0] = uint8_t(value & 0xFF);
  BdaAt(uint16_t(offset + 1))[0] = uint8_t(value >> 8);
}

}  // namespace pc
