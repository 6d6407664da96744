// The swap space of a run, in the door's data while it swaps out: the
// record that goes into the resident part, the image's size and where the
// writers are.
#pragma once
#include <cstdint>

#include "shell/swap_record.h"

// Swap flags.
constexpr uint16_t kSwapEms = 0x0001;
constexpr uint16_t kSwapXms = 0x0002;
constexpr uint16_t kSwapFile = 0x0004;
constexpr uint16_t kSwapXmsFirst = 0x0010;
constexpr uint16_t kSwapFileHidden = 0x0040;
constexpr uint16_t kSwapUniqueName = 0x0080;
constexpr uint16_t kSwapNoPreallocate = 0x0100;
constexpr uint16_t kSwapNetworkCheck = 0x0200;
constexpr uint16_t kSwapNoEnvironment = 0x4000;

struct SwapSpace {
  SwapRecord record;
  uint32_t imageParagraphs = 0;
  uint16_t psp = 0;
  // Where the writers are in the image: EMS logical page and the bytes
  // used in it; XMS offset.
  uint16_t emsPage = 0;
  uint32_t emsPageBytes = 0;
  bool emsMapped = false;
  uint32_t xmsOffset = 0;
};

extern SwapSpace swapSpace;

// Census and swap space: the method (1, 2, 4), -1 when no allowed method
// had room, -2 when the resident part cannot be placed. path is the swap
// file's directory (DOS makes up the name, mode 80h) or its full name.
int PrepareSwap(uint16_t mode, const PString& path);
// Gives back what PrepareSwap took: the EMS pages, the XMS block, or the
// file closed (when open) and deleted.
void ReleaseSwapSpace();

// Writes the block that current describes to the swap space and, when
// blocks follow, next right behind it. 0, or 502h after releasing the swap
// space.
uint16_t WriteSwapEms(const BlockDescriptor& current, const BlockDescriptor& next);
uint16_t WriteSwapXms(const BlockDescriptor& current, const BlockDescriptor& next);
uint16_t WriteSwapFile(const BlockDescriptor& current, const BlockDescriptor& next);
// The writer of the method PrepareSwap chose.
uint16_t WriteSwapBlock(const BlockDescriptor& current, const BlockDescriptor& next);
