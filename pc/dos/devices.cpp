/*
 * Recognises device names, opens devices as entries in the system file table, and builds the
 * information word for an open device or file. The device kind stored in the entry is what later
 * tells the two apart.
 */
#include "pc/dos/devices.h"

#include "pc/dos/dos_path.h"
#include "pc/dos/handles.h"

namespace pc {

NamedDevice DeviceForName(std::string_view dosName) {
  // "CON:" names the device as "CON" does.
  if (!dosName.empty() && dosName.back() == ':') dosName.remove_suffix(1);
  // A trailing colon has to be gone by now, or nothing would be left after the last separator.
  // Drive colons separate too, so "C:CON" gives "CON".
  size_t start = dosName.find_last_of("\\/:");
  std::string_view base = start == std::string_view::npos ? dosName : dosName.substr(start + 1);
  base = base.substr(0, base.find('.'));
  if (EqualsCaseBlind(base, "CON")) return NamedDevice::kCon;
  if (EqualsCaseBlind(base, "NUL")) return NamedDevice::kNul;
  static constexpr std::string_view kOthers[] = {"AUX",  "PRN",  "COM1", "COM2", "COM3",
                                                 "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (std::string_view other : kOthers) {
    if (EqualsCaseBlind(base, other)) return NamedDevice::kUnsupported;
  }
  return NamedDevice::kNone;
}

int OpenDeviceEntry(DeviceKind kind, uint8_t openMode) {
  int index = FindFreeSft();
  if (index < 0) return -1;
  SftEntry& e = Dos().sft[index];
  // Clears whatever the slot's last user left before the new fields are set.
  e = SftEntry{};
  e.refCount = 1;
  e.device = kind;
  e.openMode = openMode;
  e.ownerPsp = Dos().currentPsp;
  return index;
}

uint16_t DeviceInfoOf(const SftEntry& e) {
  uint16_t raw = e.rawMode ? kDeviceInfoRaw : 0;
  switch (e.device) {
    case DeviceKind::kCon:
      return kDeviceInfoCharDevice | kDeviceInfoIsDevice | kDeviceInfoNotEof |
             kDeviceInfoFastOutput | kDeviceInfoConIn | kDeviceInfoConOut | raw;
    case DeviceKind::kNul:
      return kDeviceInfoCharDevice | kDeviceInfoIsDevice | kDeviceInfoNotEof | kDeviceInfoNul | raw;
    case DeviceKind::kNone:
      break;
  }
  // For a file the low six bits are the drive and bit 6 means not written: drive 2 gives 0x0042,
  // and 0x0002 after a write.
  return uint16_t((e.drive & kDeviceInfoDriveMask) | (e.written ? 0 : kDeviceInfoFileNotWritten));
}

}  // namespace pc
