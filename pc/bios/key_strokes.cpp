// The keyboard interrupt's translation tables for a US 101-key keyboard:
// which character and scan code each key gives with Shift, Ctrl or Alt held.
#include <array>
#include <cstddef>

#include "pc/bios/keys.h"

namespace pc {

namespace {

// A buffer word: scan code in the high byte, character in the low byte.
constexpr uint16_t Word(uint8_t scan, uint8_t ascii) { return uint16_t(scan << 8 | ascii); }

struct KeyWords {
  uint16_t plain, shift, ctrl, alt;
};

// Indexed by PcKey. The grey cursor keys give character 00h, as the keypad
// keys do with Num Lock off.
constexpr std::array<KeyWords, 26> kSpecialKeys = {{
    {Word(0x1C, 0x0D), Word(0x1C, 0x0D), Word(0x1C, 0x0A), Word(0x1C, 0x00)},  // Enter
    {Word(0x01, 0x1B), Word(0x01, 0x1B), Word(0x01, 0x1B), Word(0x01, 0x00)},  // Esc
    {Word(0x0E, 0x08), Word(0x0E, 0x08), Word(0x0E, 0x7F), Word(0x0E, 0x00)},  // Backspace
    {Word(0x0F, 0x09), Word(0x0F, 0x00), Word(0x94, 0x00), Word(0xA5, 0x00)},  // Tab
    {Word(0x4B, 0), Word(0x4B, 0), Word(0x73, 0), Word(0x9B, 0)},              // Left
    {Word(0x4D, 0), Word(0x4D, 0), Word(0x74, 0), Word(0x9D, 0)},              // Right
    {Word(0x48, 0), Word(0x48, 0), Word(0x8D, 0), Word(0x98, 0)},              // Up
    {Word(0x50, 0), Word(0x50, 0), Word(0x91, 0), Word(0xA0, 0)},              // Down
    {Word(0x47, 0), Word(0x47, 0), Word(0x77, 0), Word(0x97, 0)},              // Home
    {Word(0x4F, 0), Word(0x4F, 0), Word(0x75, 0), Word(0x9F, 0)},              // End
    {Word(0x49, 0), Word(0x49, 0), Word(0x84, 0), Word(0x99, 0)},              // PgUp
    {Word(0x51, 0), Word(0x51, 0), Word(0x76, 0), Word(0xA1, 0)},              // PgDn
    {Word(0x52, 0), Word(0x52, 0), Word(0x92, 0), Word(0xA2, 0)},              // Ins
    {Word(0x53, 0), Word(0x53, 0), Word(0x93, 0), Word(0xA3, 0)},              // Del
    {Word(0x3B, 0), Word(0x54, 0), Word(0x5E, 0), Word(0x68, 0)},              // F1
    {Word(0x3C, 0), Word(0x55, 0), Word(0x5F, 0), Word(0x69, 0)},              // F2
    {Word(0x3D, 0), Word(0x56, 0), Word(0x60, 0), Word(0x6A, 0)},              // F3
    {Word(0x3E, 0), Word(0x57, 0), Word(0x61, 0), Word(0x6B, 0)},              // F4
    {Word(0x3F, 0), Word(0x58, 0), Word(0x62, 0), Word(0x6C, 0)},              // F5
    {Word(0x40, 0), Word(0x59, 0), Word(0x63, 0), Word(0x6D, 0)},              // F6
    {Word(0x41, 0), Word(0x5A, 0), Word(0x64, 0), Word(0x6E, 0)},              // F7
    {Word(0x42, 0), Word(0x5B, 0), Word(0x65, 0), Word(0x6F, 0)},              // F8
    {Word(0x43, 0), Word(0x5C, 0), Word(0x66, 0), Word(0x70, 0)},              // F9
    {Word(0x44, 0), Word(0x5D, 0), Word(0x67, 0), Word(0x71, 0)},              // F10
    {Word(0x85, 0), Word(0x87, 0), Word(0x89, 0), Word(0x8B, 0)},              // F11
    {Word(0x86, 0), Word(0x88, 0), Word(0x8A, 0), Word(0x8C, 0)},              // F12
}};

// Scan code of the key that types each printable ASCII character (20h-7Eh),
// shifted or not.
constexpr std::array<uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;
constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kControlMask = 0x1F;

// Control characters that come from a key of their own rather than from
// Ctrl and a letter.
constexpr uint8_t kCharBackspace = 0x08;
constexpr uint8_t kCharTab = 0x09;
constexpr uint8_t kCharLineFeed = 0x0A;  // Ctrl-Enter
constexpr uint8_t kCharEnter = 0x0D;
constexpr uint8_t kCharEsc = 0x1B;

// Alt with a digit row key: Alt-1 78h .. Alt-9 80h, Alt-0 81h, Alt-minus
// 82h, Alt-equals 83h.
constexpr uint8_t kAltDigitOne = 0x78;
constexpr uint8_t kAltZero = 0x81;
constexpr uint8_t kAltMinus = 0x82;
constexpr uint8_t kAltEquals = 0x83;
constexpr uint8_t kScanSpace = 0x39;
constexpr uint8_t kScanTwo = 0x03;  // Ctrl-2 gives NUL

uint8_t HeldFlags(uint8_t modifiers) {
  uint8_t flags = 0;
  if (modifiers & kModShift) flags |= kShiftFlagLeftShift;
  if (modifiers & kModCtrl) flags |= kShiftFlagCtrl;
  if (modifiers & kModAlt) flags |= kShiftFlagAlt;
  return flags;
}

KeyStroke FromWord(uint16_t word, uint8_t modifiers) {
  return KeyStroke{uint8_t(word & 0xFF), uint8_t(word >> 8), HeldFlags(modifiers), false};
}

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

KeyStroke AltStroke(uint8_t c, uint8_t modifiers) {
  uint8_t flags = HeldFlags(modifiers);
  switch (c) {
    case kCharEnter:
      return StrokeForKey(PcKey::kEnter, modifiers);
    case kCharEsc:
      return StrokeForKey(PcKey::kEsc, modifiers);
    case kCharBackspace:
    case kDel:
      return StrokeForKey(PcKey::kBackspace, modifiers);
    case kCharTab:
      return StrokeForKey(PcKey::kTab, modifiers);
    default:
      break;
  }
  if (c < kFirstPrintable) return KeyStroke{0, StrokeForChar(c, 0).scan, flags, false};
  if (c >= '1' && c <= '9') return KeyStroke{0, uint8_t(kAltDigitOne + (c - '1')), flags, false};
  if (c == '0') return KeyStroke{0, kAltZero, flags, false};
  if (c == '-' || c == '_') return KeyStroke{0, kAltMinus, flags, false};
  if (c == '=' || c == '+') return KeyStroke{0, kAltEquals, flags, false};
  if (c == ' ') return KeyStroke{' ', kScanSpace, flags, false};
  if (c >= kFirstPrintable && c <= kLastPrintable) {
    return KeyStroke{0, kPrintableScan[c - kFirstPrintable], flags, false};
  }
  // No key of its own: the character as typed with Alt on the numeric pad.
  return KeyStroke{c, 0, flags, false};
}

KeyStroke CtrlStroke(uint8_t c, uint8_t modifiers) {
  uint8_t flags = HeldFlags(modifiers);
  if (IsLetter(c)) {
    return KeyStroke{uint8_t(c & kControlMask), kPrintableScan[c - kFirstPrintable], flags, false};
  }
  switch (c) {
    case '[':  // Esc
    case ']':
    case '\\':
    case '^':
    case '6':
    case '_':
    case '-': {
      uint8_t code = c == '6' ? '^' : (c == '-' ? '_' : c);
      return KeyStroke{uint8_t(code & kControlMask), kPrintableScan[c - kFirstPrintable], flags,
                       false};
    }
    case '@':
    case '2':
      return KeyStroke{0, kScanTwo, flags, false};
    default:
      break;
  }
  // Nothing that Ctrl changes: the key as typed, with Ctrl held.
  KeyStroke s = StrokeForChar(c, 0);
  s.shiftFlags = flags;
  return s;
}

}  // namespace

KeyStroke StrokeForKey(PcKey key, uint8_t modifiers) {
  if (std::size_t(key) >= kSpecialKeys.size()) return KeyStroke{};
  const KeyWords& w = kSpecialKeys[std::size_t(key)];
  uint16_t word = w.plain;
  if (modifiers & kModAlt) {
    word = w.alt;
  } else if (modifiers & kModCtrl) {
    word = w.ctrl;
  } else if (modifiers & kModShift) {
    word = w.shift;
  }
  return FromWord(word, modifiers);
}

KeyStroke StrokeForChar(uint8_t c, uint8_t modifiers) {
  if (modifiers & kModAlt) return AltStroke(c, modifiers);
  if (modifiers & kModCtrl) return CtrlStroke(c, modifiers);
  uint8_t flags = HeldFlags(modifiers);
  if (c >= kFirstPrintable && c <= kLastPrintable) {
    uint8_t typed = c;
    if ((modifiers & kModShift) && c >= 'a' && c <= 'z') typed = uint8_t(c - 'a' + 'A');
    return KeyStroke{typed, kPrintableScan[c - kFirstPrintable], flags, false};
  }
  switch (c) {
    case kCharEnter:
      return FromWord(kSpecialKeys[std::size_t(PcKey::kEnter)].plain, modifiers);
    case kCharLineFeed:
      return FromWord(kSpecialKeys[std::size_t(PcKey::kEnter)].ctrl, modifiers);
    case kCharEsc:
      return FromWord(kSpecialKeys[std::size_t(PcKey::kEsc)].plain, modifiers);
    case kCharBackspace:
      return FromWord(kSpecialKeys[std::size_t(PcKey::kBackspace)].plain, modifiers);
    case kCharTab:
      return FromWord(kSpecialKeys[std::size_t(PcKey::kTab)].plain, modifiers);
    case kDel:
      return FromWord(kSpecialKeys[std::size_t(PcKey::kBackspace)].ctrl, modifiers);
    case 0x00:
      return KeyStroke{0, kScanTwo, flags, false};
    case 0x1C:
      return KeyStroke{c, kPrintableScan['\\' - kFirstPrintable], flags, false};
    case 0x1D:
      return KeyStroke{c, kPrintableScan[']' - kFirstPrintable], flags, false};
    case 0x1E:
      return KeyStroke{c, kPrintableScan['6' - kFirstPrintable], flags, false};
    case 0x1F:
      return KeyStroke{c, kPrintableScan['-' - kFirstPrintable], flags, false};
    default:
      break;
  }
  if (c < kFirstPrintable) {
    // Ctrl and a letter: 01h is Ctrl-A.
    return KeyStroke{c, kPrintableScan['a' + (c - 1) - kFirstPrintable], flags, false};
  }
  return KeyStroke{c, 0, flags, false};
}

KeyStroke CtrlBreakStroke() { return KeyStroke{0, 0, kShiftFlagCtrl, true}; }

}  // namespace pc
