#include "doorkit/input/key_input.h"

#include "comm/port.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "pc/crt/console.h"

namespace {

constexpr uint8_t kExtendedOffset = 0x80;
// Alt-9 .. Alt-F12 (80h to 8Ch) move up by 6, to 86h..92h.
constexpr uint8_t kHighScanFirst = 0x80;
constexpr uint8_t kHighScanLast = 0x8C;
constexpr uint8_t kHighScanOffset = 6;

struct ScanRange {
  uint8_t first, last;
};
// The scan codes that move up by 80h: Shift-Tab, the Alt letters, F1-F10,
// Home/Up/PgUp, Left, Right, and End through Alt-8.
constexpr ScanRange kShiftedUp[] = {{0x0F, 0x0F}, {0x10, 0x19}, {0x1E, 0x26},
                                    {0x2C, 0x32}, {0x3B, 0x44}, {0x47, 0x49},
                                    {0x4B, 0x4B}, {0x4D, 0x4D}, {0x4F, 0x7F}};

}  // namespace

uint8_t MapExtendedScanCode(uint8_t scan) {
  for (const ScanRange& range : kShiftedUp) {
    if (scan >= range.first && scan <= range.last) return scan + kExtendedOffset;
  }
  if (scan >= kHighScanFirst && scan <= kHighScanLast) return scan + kHighScanOffset;
  return scan;
}

uint8_t ReadLocalKey() {
  uint8_t ch = pc::ConsoleReadKey();
  if (ch != 0) return ch;
  return MapExtendedScanCode(pc::ConsoleReadKey());
}

bool KeyWaiting() {
  if (pc::ConsoleKeyPressed()) return true;
  return !DoorSession.localMode && PortDriver.ReceiveReady(*DoorSession.port);
}

void ReceiveByte(uint8_t& b) {
  // The receive waits for room on the transmit side, as a send does.
  WaitForTransmitRoom();
  PortDriver.ReceiveChar(*DoorSession.port, b);
  if (CommStatus != kCommOk) FlushReceive(*DoorSession.port);
}
