// The runtime's transfer area in emulated memory: DOS reads and writes file
// data and takes file names there, so every file call passes through it. It
// lies in the program's own memory block, right after the PSP, where a
// program's data would be (a program that shrinks its block keeps at least
// kTransferAreaEnd paragraphs); a program whose block is too small for it,
// or a machine with no program loaded, gets a block of its own from DOS.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint16_t kTransferAreaBytes = 4096;
constexpr uint16_t kTransferAreaParagraphs = kTransferAreaBytes / 16;
// Paragraphs from the PSP to the end of the area.
constexpr uint16_t kTransferAreaEnd = 0x10 + kTransferAreaParagraphs;

// The area's segment (offset 0), or 0 when DOS has no memory to give.
uint16_t TransferSegment();

}  // namespace pc
