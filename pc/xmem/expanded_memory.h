// The expanded-memory manager on int 67h: logical pages of 16 KB in host
// memory, seen by the program through a page frame of four physical pages
// in the upper memory area. A program finds the manager by the device name
// "EMMXXXX0" at offset 0Ah of the segment int 67h points into, as it finds
// a manager loaded as a device driver.
#pragma once
#include <cstdint>

namespace pc {

// Where the manager sits in the upper memory area, above the video memory
// (A000h-BFFFh) and below the ROM (F000h), apart from DOS's memory arena,
// which ends at A000h: its device header and entry in one paragraph-aligned
// segment, the page frame in the 64 KB from E000h.
constexpr uint16_t kEmsDriverSegment = 0xD000;
constexpr uint16_t kEmsPageFrameSegment = 0xE000;
constexpr uint32_t kEmsPageBytes = 16 * 1024;
constexpr int kEmsPhysicalPages = 4;

// Installs the manager with sizeKb of expanded memory (rounded down to
// whole pages), or nothing when sizeKb is 0. The pages take host memory
// only as they are written.
void InstallExpandedMemory(uint32_t sizeKb);

}  // namespace pc
