// The character devices a name can open: CON (keyboard and screen) and NUL.
#pragma once
#include <string_view>

#include "pc/dos/dos_state.h"

namespace pc {

// Device information words as IOCTL 00h reports them.
constexpr uint16_t kDeviceInfoIsDevice = 0x0080;
constexpr uint16_t kDeviceInfoConIn = 0x0001;
constexpr uint16_t kDeviceInfoConOut = 0x0002;
constexpr uint16_t kDeviceInfoNul = 0x0004;
constexpr uint16_t kDeviceInfoFastOutput = 0x0010;  // int 29h
constexpr uint16_t kDeviceInfoRaw = 0x0020;
constexpr uint16_t kDeviceInfoNotEof = 0x0040;
constexpr uint16_t kDeviceInfoCharDevice = 0x8000;  // high byte of the driver's attributes
constexpr uint16_t kDeviceInfoFileNotWritten = 0x0040;
constexpr uint16_t kDeviceInfoDriveMask = 0x003F;

enum class NamedDevice { kNone, kCon, kNul, kUnsupported };

// A DOS device name in the last part of a path, in any folder and with any
// extension ("CON", "C:\X\NUL.TXT"). AUX, PRN, COMn, LPTn and CLOCK$ are
// known but not provided.
NamedDevice DeviceForName(std::string_view dosName);

// Opens a device on a free SFT entry; returns the entry index or -1.
int OpenDeviceEntry(DeviceKind kind, uint8_t openMode);

uint16_t DeviceInfoOf(const SftEntry& entry);

}  // namespace pc
