#include "shell/expanded_extended.h"

#include <cstring>

#include "pc/core/interrupts.h"

namespace {

constexpr uint8_t kEmsVector = 0x67;
constexpr uint16_t kEmsNameOffset = 0x0A;
constexpr char kEmsName[] = "EMMXXXX0";
constexpr uint8_t kEmsStatus = 0x40;
constexpr uint8_t kEmsPageFrameCall = 0x41;
constexpr uint8_t kEmsAllocate = 0x43;
constexpr uint8_t kEmsMap = 0x44;
constexpr uint8_t kEmsRelease = 0x45;
constexpr uint8_t kEmsVersion = 0x46;
constexpr uint8_t kEmsVersion3 = 0x30;

constexpr uint8_t kMultiplexVector = 0x2F;
constexpr uint16_t kXmsPresent = 0x4300;
constexpr uint8_t kXmsThere = 0x80;
constexpr uint16_t kXmsEntryCall = 0x4310;
constexpr uint8_t kXmsAllocate = 0x09;
constexpr uint8_t kXmsFree = 0x0A;
constexpr uint8_t kXmsMove = 0x0B;

pc::Regs Ems(uint8_t ah, uint16_t bx = 0, uint16_t dx = 0, uint8_t al = 0) {
  pc::Regs r;
  r.ax = uint16_t((ah << 8) | al);
  r.bx = bx;
  r.dx = dx;
  pc::CallInterrupt(kEmsVector, r);
  return r;
}

pc::Regs Xms(pc::FarPtr entry, pc::Regs r) {
  pc::CallFar(entry, r);
  return r;
}

}  // namespace

uint16_t EmsPageFrame() {
  pc::FarPtr vector = pc::GetVector(kEmsVector);
  char name[sizeof kEmsName - 1];
  pc::CopyFromMemory(vector.segment, kEmsNameOffset, name, sizeof name);
  if (std::memcmp(name, kEmsName, sizeof name) != 0) return 0;
  if (Ems(kEmsStatus).ah() != 0) return 0;
  pc::Regs v = Ems(kEmsVersion);
  if (v.ah() != 0 || v.al() < kEmsVersion3) return 0;
  pc::Regs f = Ems(kEmsPageFrameCall);
  if (f.ah() != 0) return 0;
  return f.bx;
}

bool EmsAllocate(uint16_t pages, uint16_t& handle) {
  pc::Regs r = Ems(kEmsAllocate, pages);
  if (r.ah() != 0) return false;
  handle = r.dx;
  return true;
}

bool EmsMapPage0(uint16_t handle, uint16_t logicalPage) {
  return Ems(kEmsMap, logicalPage, handle, 0).ah() == 0;
}

void EmsRelease(uint16_t handle) { Ems(kEmsRelease, 0, handle); }

pc::FarPtr XmsEntry() {
  pc::Regs r;
  r.ax = kXmsPresent;
  pc::CallInterrupt(kMultiplexVector, r);
  if (r.al() != kXmsThere) return pc::FarPtr{};
  r = pc::Regs();
  r.ax = kXmsEntryCall;
  pc::CallInterrupt(kMultiplexVector, r);
  return pc::FarPtr{r.es, r.bx};
}

bool XmsAllocate(pc::FarPtr entry, uint16_t kilobytes, uint16_t& handle) {
  pc::Regs r;
  r.set_ah(kXmsAllocate);
  r.dx = kilobytes;
  r = Xms(entry, r);
  if (r.ax != 1) return false;
  handle = r.dx;
  return true;
}

void XmsFree(pc::FarPtr entry, uint16_t handle) {
  pc::Regs r;
  r.set_ah(kXmsFree);
  r.dx = handle;
  Xms(entry, r);
}

bool XmsMove(pc::FarPtr entry, uint16_t segment, uint16_t offset) {
  pc::Regs r;
  r.set_ah(kXmsMove);
  r.ds = segment;
  r.si = offset;
  return Xms(entry, r).ax == 1;
}

void PutXmsMove(uint16_t segment, uint16_t offset, uint32_t length, uint16_t sourceHandle,
                uint32_t sourceOffset, uint16_t destHandle, uint32_t destOffset) {
  pc::PokeDword(segment, offset, length);
  pc::PokeWord(segment, uint16_t(offset + 4), sourceHandle);
  pc::PokeDword(segment, uint16_t(offset + 6), sourceOffset);
  pc::PokeWord(segment, uint16_t(offset + 10), destHandle);
  pc::PokeDword(segment, uint16_t(offset + 12), destOffset);
}
