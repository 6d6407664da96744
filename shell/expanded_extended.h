// The calls a swap makes to expanded memory (int 67h) and to the
// extended-memory driver (found through int 2Fh, reached by a far call).
#pragma once
#include <cstdint>

#include "pc/core/memory.h"

constexpr uint16_t kEmsUnmap = 0xFFFF;
constexpr uint16_t kParagraphsPerEmsPage = 1024;
constexpr uint32_t kEmsPageBytes = 16 * 1024;

// The page frame's segment when a manager of version 3.0 or later is
// there and answers; 0 otherwise.
uint16_t EmsPageFrame();
bool EmsAllocate(uint16_t pages, uint16_t& handle);
bool EmsMapPage0(uint16_t handle, uint16_t logicalPage);
void EmsRelease(uint16_t handle);

// The driver's entry, or a null pointer without a driver.
pc::FarPtr XmsEntry();
bool XmsAllocate(pc::FarPtr entry, uint16_t kilobytes, uint16_t& handle);
void XmsFree(pc::FarPtr entry, uint16_t handle);
// Runs the move laid out at segment:offset (length, source handle and
// offset, destination handle and offset; handle 0 is a segment:offset).
bool XmsMove(pc::FarPtr entry, uint16_t segment, uint16_t offset);
// Lays out a move record.
void PutXmsMove(uint16_t segment, uint16_t offset, uint32_t length, uint16_t sourceHandle,
                uint32_t sourceOffset, uint16_t destHandle, uint32_t destOffset);
inline uint32_t Conventional(uint16_t segment, uint16_t offset) {
  return (uint32_t(segment) << 16) | offset;
}
