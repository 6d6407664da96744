#include "base/heap.h"

#include <cstdint>
#include <cstdlib>

uint32_t heapLimitBytes = UINT32_MAX;
uint32_t heapBytesInUse = 0;

bool AllocChecked(void*& block, uint16_t size) {
  block = nullptr;
  if (size > heapLimitBytes - heapBytesInUse) return false;
  block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return false;
  heapBytesInUse += size;
  return true;
}

void FreeChecked(void*& block, uint16_t size) {
  if (block == nullptr) return;
  std::free(block);
  heapBytesInUse -= size;
  block = nullptr;
}
