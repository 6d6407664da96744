#include "host/dos_standard_handles.h"

#include <algorithm>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/dos/devices.h"

namespace host {

namespace {

constexpr uint16_t kGetDeviceInfo = 0x4400;
constexpr uint8_t kReadHandle = 0x3F;
constexpr uint8_t kWriteHandle = 0x40;

}  // namespace

HandleKind KindOfHandle(uint16_t handle, bool forInput) {
  pc::Regs r;
  r.ax = kGetDeviceInfo;
  r.bx = handle;
  pc::MsDos(r);
  if (r.carry()) return HandleKind::kClosed;
  if (!(r.dx & pc::kDeviceInfoIsDevice)) return HandleKind::kFile;
  if (forInput && (r.dx & pc::kDeviceInfoConIn)) return HandleKind::kConsoleIn;
  if (!forInput && (r.dx & pc::kDeviceInfoConOut)) return HandleKind::kConsoleOut;
  return HandleKind::kOtherDevice;
}

std::string ReadHandle(const TransferArea& area, uint16_t handle) {
  pc::Regs r;
  r.set_ah(kReadHandle);
  r.bx = handle;
  r.cx = area.bytes;
  r.ds = area.segment;
  r.dx = area.offset;
  pc::MsDos(r);
  if (r.carry()) return {};
  std::string bytes(std::min(r.ax, area.bytes), '\0');
  pc::CopyFromMemory(area.segment, area.offset, bytes.data(), uint32_t(bytes.size()));
  return bytes;
}

bool WriteHandle(const TransferArea& area, uint16_t handle, std::string_view bytes) {
  while (!bytes.empty()) {
    uint16_t count = uint16_t(std::min<size_t>(bytes.size(), area.bytes));
    pc::CopyToMemory(area.segment, area.offset, bytes.data(), count);
    pc::Regs r;
    r.set_ah(kWriteHandle);
    r.bx = handle;
    r.cx = count;
    r.ds = area.segment;
    r.dx = area.offset;
    pc::MsDos(r);
    if (r.carry() || r.ax != count) return false;
    bytes.remove_prefix(count);
  }
  return true;
}

}  // namespace host
