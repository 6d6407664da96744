// Device and handle control (44h): the subfunctions a program uses to tell
// the console from a file and a local file from a network one.
#include <sys/stat.h>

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
constexpr uint16_t kFixedDisk = 1;  // 4408h: AX = 1 for a fixed medium

bool DriveValid(uint8_t blValue) {
  DosState& dos = Dos();
  uint8_t drive = blValue == 0 ? dos.currentDrive : uint8_t(blValue - 1);
  return drive < kDriveCount && !dos.driveRoots[drive].empty();
}

bool FileAtEnd(const SftEntry& file) {
  struct stat st;
  return fstat(file.fd, &st) != 0 || off_t(file.position) >= st.st_size;
}

}  // namespace

void DosIoctl(Regs& regs) {
  uint8_t function = regs.al();
  if (function == kDriveRemovable || function == kDriveRemote) {
    if (!DriveValid(regs.bl())) return FailCall(regs, kErrInvalidDrive);
    if (function == kDriveRemovable)
      regs.ax = kFixedDisk;
    else
      regs.dx = 0;  // every drive is local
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
    case kHandleRemote:
      // Bit 15 set would mean a network handle; everything here is local.
      regs.dx = uint16_t(DeviceInfoOf(*file) & ~kDeviceInfoCharDevice);
      return SucceedCall(regs);
    default:
      return FailCall(regs, kErrInvalidFunction);
  }
}

}  // namespace pc
