// Checked allocation on the program's heap: a request that cannot be met
// yields no block instead of ending the program.
#pragma once
#include <cstdint>

bool AllocChecked(void*& block, uint16_t size);
void FreeChecked(void*& block, uint16_t size);

template <class T>
bool AllocChecked(T*& block, uint16_t size) {
  void* raw = nullptr;
  bool ok = AllocChecked(raw, size);
  block = static_cast<T*>(raw);
  return ok;
}
template <class T>
void FreeChecked(T*& block, uint16_t size) {
  void* raw = block;
  FreeChecked(raw, size);
  block = nullptr;
}

// The heap a real-mode program has is small; the limit lets a machine (or a
// test) make it so. Blocks in use are counted in bytes.
extern uint32_t heapLimitBytes;
extern uint32_t heapBytesInUse;
