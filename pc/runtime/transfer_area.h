// The runtime's transfer area in emulated memory: DOS reads and writes file
// data and takes file names there, so every file call passes through it. It
// lies in the program's own memory block, right after the PSP, where a
// program's data would be. While the program's block is too small for it
// (a program that shrank its block below kTransferAreaEnd paragraphs), or
// with no program loaded, each use takes a block from DOS and gives it back
// at its end, so that nothing stays in the way of the block growing again.
// There is one area: hold a lease only around a DOS call of your own, not
// around calls of the runtime's, which use the same memory.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint16_t kTransferAreaBytes = 4096;
constexpr uint16_t kTransferAreaParagraphs = kTransferAreaBytes / 16;
// Paragraphs from the PSP to the end of the area.
constexpr uint16_t kTransferAreaEnd = 0x10 + kTransferAreaParagraphs;

class TransferArea {
 public:
  TransferArea();
  // Giving a block back is a DOS call, whose end is a delivery point.
  ~TransferArea() noexcept(false);
  TransferArea(const TransferArea&) = delete;
  TransferArea& operator=(const TransferArea&) = delete;

  // The area's segment (offset 0), or 0 when DOS had no memory to give.
  uint16_t segment() const { return segment_; }

 private:
  uint16_t segment_ = 0;
  bool ownBlock_ = false;
};

}  // namespace pc
