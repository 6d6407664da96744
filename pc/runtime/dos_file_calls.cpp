#include "pc/runtime/dos_file_calls.h"

#include <algorithm>
#include <string>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/runtime/transfer_area.h"

namespace pc {

namespace {

constexpr uint8_t kDosCreate = 0x3C;
constexpr uint8_t kDosOpen = 0x3D;
constexpr uint8_t kDosClose = 0x3E;
constexpr uint8_t kDosRead = 0x3F;
constexpr uint8_t kDosWrite = 0x40;
constexpr uint8_t kDosDelete = 0x41;
constexpr uint8_t kDosSeek = 0x42;
constexpr uint8_t kDosRename = 0x56;
constexpr uint8_t kDosCommit = 0x68;
// The machine's own services on the multiplex interrupt, with AH = DAh.
constexpr uint8_t kMultiplexInterrupt = 0x2F;
constexpr uint16_t kMachineInstallationCheck = 0xDA00;
constexpr uint16_t kMachineReplaceFile = 0xDA01;
constexpr uint8_t kMachineInstalled = 0xFF;  // AL after the check
constexpr int kDosInvalidFunction = 1;
constexpr int kDosNotEnoughMemory = 8;
constexpr uint16_t kLargestDosError = 0xFF;
// The two names of a rename or a replace share the area.
constexpr uint16_t kSecondNameOffset = kTransferAreaBytes / 2;
constexpr size_t kLongestName = kSecondNameOffset - 1;

Regs Call(uint8_t function) {
  Regs regs;
  regs.ax = uint16_t(function << 8);
  // Stays set on a machine without DOS.
  regs.set_carry(true);
  return regs;
}

// The error code a call left: 0 on success.
int ErrorOf(const Regs& regs) {
  if (!regs.carry()) return 0;
  // Nobody answered: AX is still the request.
  if (regs.ax == 0 || regs.ax > kLargestDosError) return kDosInvalidFunction;
  return regs.ax;
}

// Calls DOS and gives its error code.
int CallDos(Regs& regs) {
  MsDos(regs);
  return ErrorOf(regs);
}

// A DOS name stops at its first zero byte.
void PutName(uint16_t segment, uint16_t offset, std::string_view name) {
  name = name.substr(0, std::min(name.find('\0'), kLongestName));
  std::string text(name);
  text.push_back('\0');
  CopyToMemory(segment, offset, text.data(), uint32_t(text.size()));
}

}  // namespace

int DosOpenFile(std::string_view name, uint8_t openMode, uint16_t* handle) {
  *handle = kNoHandle;
  TransferArea lease;
  uint16_t area = lease.segment();
  if (area == 0) return kDosNotEnoughMemory;
  PutName(area, 0, name);
  Regs regs = Call(kDosOpen);
  regs.set_al(openMode);
  regs.ds = area;
  regs.dx = 0;
  int error = CallDos(regs);
  if (error == 0) *handle = regs.ax;
  return error;
}

int DosCreateFile(std::string_view name, uint16_t attributes, uint16_t* handle) {
  *handle = kNoHandle;
  TransferArea lease;
  uint16_t area = lease.segment();
  if (area == 0) return kDosNotEnoughMemory;
  PutName(area, 0, name);
  Regs regs = Call(kDosCreate);
  regs.cx = attributes;
  regs.ds = area;
  regs.dx = 0;
  int error = CallDos(regs);
  if (error == 0) *handle = regs.ax;
  return error;
}

int DosCloseFile(uint16_t handle) {
  Regs regs = Call(kDosClose);
  regs.bx = handle;
  return CallDos(regs);
}

int DosReadFile(uint16_t handle, void* data, uint32_t size, uint32_t* done) {
  *done = 0;
  TransferArea lease;
  uint16_t area = lease.segment();
  if (area == 0) return kDosNotEnoughMemory;
  auto* bytes = static_cast<uint8_t*>(data);
  while (*done < size) {
    uint16_t chunk = uint16_t(std::min<uint32_t>(size - *done, kTransferAreaBytes));
    Regs regs = Call(kDosRead);
    regs.bx = handle;
    regs.cx = chunk;
    regs.ds = area;
    regs.dx = 0;
    int error = CallDos(regs);
    if (error != 0) return error;
    uint16_t got = std::min(regs.ax, chunk);
    CopyFromMemory(area, 0, bytes + *done, got);
    *done += got;
    if (got < chunk) break;  // the end of the file
  }
  return 0;
}

int DosWriteFile(uint16_t handle, const void* data, uint32_t size, uint32_t* done) {
  *done = 0;
  TransferArea lease;
  uint16_t area = lease.segment();
  if (area == 0) return kDosNotEnoughMemory;
  const auto* bytes = static_cast<const uint8_t*>(data);
  do {
    uint16_t chunk = uint16_t(std::min<uint32_t>(size - *done, kTransferAreaBytes));
    if (chunk > 0) CopyToMemory(area, 0, bytes + *done, chunk);
    Regs regs = Call(kDosWrite);
    regs.bx = handle;
    regs.cx = chunk;
    regs.ds = area;
    regs.dx = 0;
    int error = CallDos(regs);
    if (error != 0) return error;
    uint16_t put = std::min(regs.ax, chunk);
    *done += put;
    if (put < chunk) break;  // the disk is full
  } while (*done < size);
  return 0;
}

int DosSeekFile(uint16_t handle, SeekOrigin origin, int32_t offset, uint32_t* position) {
  constexpr int kWordBits = 16;
  Regs regs = Call(kDosSeek);
  regs.set_al(origin);
  regs.bx = handle;
  regs.cx = uint16_t(uint32_t(offset) >> kWordBits);
  regs.dx = uint16_t(offset);
  int error = CallDos(regs);
  if (error == 0 && position != nullptr) *position = uint32_t(regs.dx) << kWordBits | regs.ax;
  return error;
}

int DosDeleteFile(std::string_view name) {
  TransferArea lease;
  uint16_t area = lease.segment();
  if (area == 0) return kDosNotEnoughMemory;
  PutName(area, 0, name);
  Regs regs = Call(kDosDelete);
  regs.ds = area;
  regs.dx = 0;
  return CallDos(regs);
}

int DosRenameFile(std::string_view from, std::string_view to) {
  TransferArea lease;
  uint16_t area = lease.segment();
  if (area == 0) return kDosNotEnoughMemory;
  PutName(area, 0, from);
  PutName(area, kSecondNameOffset, to);
  Regs regs = Call(kDosRename);
  regs.ds = area;
  regs.dx = 0;
  regs.es = area;
  regs.di = kSecondNameOffset;
  return CallDos(regs);
}

int DosCommitFile(uint16_t handle) {
  Regs regs = Call(kDosCommit);
  regs.bx = handle;
  return CallDos(regs);
}

int MachineReplaceFile(std::string_view newFile, std::string_view target) {
  Regs check;
  check.ax = kMachineInstallationCheck;
  CallInterrupt(kMultiplexInterrupt, check);
  if (check.al() != kMachineInstalled) return kDosInvalidFunction;
  TransferArea lease;
  uint16_t area = lease.segment();
  if (area == 0) return kDosNotEnoughMemory;
  PutName(area, 0, newFile);
  PutName(area, kSecondNameOffset, target);
  Regs regs;
  regs.ax = kMachineReplaceFile;
  regs.set_carry(true);
  regs.ds = area;
  regs.dx = 0;
  regs.es = area;
  regs.di = kSecondNameOffset;
  CallInterrupt(kMultiplexInterrupt, regs);
  return ErrorOf(regs);
}

}  // namespace pc
