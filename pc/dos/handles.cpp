#include "pc/dos/handles.h"

#include "pc/core/memory.h"

namespace pc {

namespace {

uint16_t HandleCount(uint16_t psp) { return PeekWord(psp, kPspHandleCount); }
FarPtr HandleTable(uint16_t psp) { return PeekFarPtr(psp, kPspHandleTable); }

}  // namespace

int SftIndexOfHandle(uint16_t handle) {
  uint16_t psp = Dos().currentPsp;
  if (psp == 0 || handle >= HandleCount(psp)) return -1;
  FarPtr table = HandleTable(psp);
  uint8_t index = PeekByte(table.segment, uint16_t(table.offset + handle));
  if (index >= kSftSize || Dos().sft[index].refCount == 0) return -1;
  return index;
}

SftEntry* FileOfHandle(uint16_t handle, DosError* error) {
  int index = SftIndexOfHandle(handle);
  if (index < 0) {
    *error = kErrInvalidHandle;
    return nullptr;
  }
  return &Dos().sft[index];
}

int FindFreeSft() {
  DosState& dos = Dos();
  for (int i = 0; i < kSftSize; ++i) {
    if (dos.sft[i].refCount == 0) return i;
  }
  return -1;
}

int AllocateHandle(uint8_t sftIndex) {
  uint16_t psp = Dos().currentPsp;
  if (psp == 0) return -1;
  FarPtr table = HandleTable(psp);
  uint16_t count = HandleCount(psp);
  for (uint16_t h = 0; h < count; ++h) {
    uint16_t at = uint16_t(table.offset + h);
    if (PeekByte(table.segment, at) == kFreeHandle) {
      PokeByte(table.segment, at, sftIndex);
      return h;
    }
  }
  return -1;
}

void ReleaseSft(int sftIndex) {
  SftEntry& e = Dos().sft[sftIndex];
  if (e.refCount == 0) return;
  if (--e.refCount > 0) return;
  // Closing the drive's open also drops its sharing facts and record locks.
  e = SftEntry{};
}

DosError CloseHandle(uint16_t handle) {
  int index = SftIndexOfHandle(handle);
  if (index < 0) return kErrInvalidHandle;
  FarPtr table = HandleTable(Dos().currentPsp);
  PokeByte(table.segment, uint16_t(table.offset + handle), kFreeHandle);
  ReleaseSft(index);
  return kErrNone;
}

void CloseAllHandles(uint16_t psp) {
  if (psp == 0) return;
  FarPtr table = HandleTable(psp);
  uint16_t count = HandleCount(psp);
  for (uint16_t h = 0; h < count; ++h) {
    uint16_t at = uint16_t(table.offset + h);
    uint8_t index = PeekByte(table.segment, at);
    if (index == kFreeHandle) continue;
    PokeByte(table.segment, at, kFreeHandle);
    if (index < kSftSize) ReleaseSft(index);
  }
}

}  // namespace pc
