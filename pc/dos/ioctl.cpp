// Device and handle control (44h): the subfunctions a program uses to tell
// the console from a file and a local file from a network one.
#include "pc/dos/console_device.h"
#include "pc/dos/devices.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/handles.h"
#include "pc/dos/services.h"

namespace pc {

namespace {

constexpr uint8_t kGetDeviceInfo = 0x00;
constexpr uint8_t kSetDeviceInfo = 0x01;
constexpr uint8_t kInputStatus = 0x06;
constexpr uint8_t kOutputStatus = 0x07;
constexpr uint8_t kDriveRemovable = 0x08;
constexpr uint8_t kDriveRemote = 0x09;
constexpr uint8_t kHandleRemote = 0x0A;
constexpr uint8_t kStatusReady = 0xFF;
constexpr uint8_t kStatusNotReady = 0x00;
constexpr uint16_t kFixedDisk = 1;            // 4408h: AX = 1 for a fixed medium
constexpr uint16_t kDriveIsRemote = 0x1000;   // 4409h: DX bit 12
constexpr uint16_t kHandleIsRemote = 0x8000;  // 440Ah: DX bit 15

DosDrive* DriveNamed(uint8_t blValue) {
  return DriveOf(blValue == 0 ? Dos().currentDrive : uint8_t(blValue - 1));
}

bool FileAtEnd(const SftEntry& file) {
  uint64_t size = 0;
  return file.file->Size(&size) != kErrNone || file.position >= size;
}

}  // namespace

void DosIoctl(Regs& regs) {
  uint8_t function = regs.al();
  if (function == kDriveRemovable || function == kDriveRemote) {
    DosDrive* drive = DriveNamed(regs.bl());
    if (!drive) return FailCall(regs, kErrInvalidDrive);
    if (function == kDriveRemovable)
      regs.ax = kFixedDisk;
    else
      regs.dx = drive->Remote() ? kDriveIsRemote : 0;
    return SucceedCall(regs);
  }
  DosError error = kErrNone;
  SftEntry* file = FileOfHandle(regs.bx, &error);
  if (!file) return FailCall(regs, error);
  bool device = file->device != DeviceKind::kNone;
  switch (function) {
    case kGetDeviceInfo:
      regs.dx = DeviceInfoOf(*file);
      return SucceedCall(regs);
    case kSetDeviceInfo:
      if (!device) return FailCall(regs, kErrInvalidFunction);
      file->rawMode = regs.dx & kDeviceInfoRaw;
      return SucceedCall(regs);
    case kInputStatus: {
      bool ready = false;
      if (file->device == DeviceKind::kCon)
        ready = ConsoleInputReady();
      else if (!device)
        ready = !FileAtEnd(*file);
      regs.set_al(ready ? kStatusReady : kStatusNotReady);
      return SucceedCall(regs);
    }
    case kOutputStatus:
      regs.set_al(kStatusReady);
      return SucceedCall(regs);
    case kHandleRemote: {
      // Bit 15 is the network bit here, not the device word's.
      DosDrive* drive = device ? nullptr : DriveOf(file->drive);
      bool remote = drive && drive->Remote();
      regs.dx =
          uint16_t((DeviceInfoOf(*file) & ~kDeviceInfoCharDevice) | (remote ? kHandleIsRemote : 0));
      return SucceedCall(regs);
    }
    default:
      return FailCall(regs, kErrInvalidFunction);
  }
}

}  // namespace pc
