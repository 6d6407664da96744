// A booted machine with expanded and extended memory of given sizes, and
// the calls a program makes to reach them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/boot.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"

namespace pc {

inline void BootWithMemory(uint32_t emsKb, uint32_t xmsKb) {
  MachineConfig config;
  config.clock.mode = ClockMode::kManual;
  config.expandedMemoryKb = emsKb;
  config.extendedMemoryKb = xmsKb;
  BootMachine(config);
}

// int 67h with AH = function.
inline Regs Ems(uint8_t function, uint16_t al = 0, uint16_t bx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = uint16_t(function << 8 | al);
  r.bx = bx;
  r.dx = dx;
  CallInterrupt(0x67, r);
  return r;
}

// The extended-memory driver's entry as a program finds it.
inline FarPtr XmsEntry() {
  Regs r;
  r.ax = 0x4310;
  CallInterrupt(0x2F, r);
  return FarPtr{r.es, r.bx};
}

// A far call to the driver with AH = function.
inline Regs Xms(uint8_t function, uint16_t dx = 0, uint16_t ds = 0, uint16_t si = 0) {
  Regs r;
  r.ax = uint16_t(function << 8);
  r.dx = dx;
  r.ds = ds;
  r.si = si;
  CallFar(XmsEntry(), r);
  return r;
}

inline std::vector<uint8_t> Bytes(uint16_t segment, uint16_t offset, uint32_t count) {
  std::vector<uint8_t> out(count);
  CopyFromMemory(segment, offset, out.data(), count);
  return out;
}

// A pattern that differs from one stretch to the next.
inline std::vector<uint8_t> Pattern(uint32_t count, uint8_t seed) {
  std::vector<uint8_t> out(count);
  for (uint32_t i = 0; i < count; ++i) out[i] = uint8_t(seed + i * 7 + (i >> 8));
  return out;
}

}  // namespace pc
