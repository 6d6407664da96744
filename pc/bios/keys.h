// Keystrokes as the PC keyboard BIOS knows them: the character and scan code
// word the keyboard interrupt puts in the buffer, with the shift keys held.
#pragma once
#include <cstdint>

namespace pc {

enum class PcKey {
  kEnter,
  kEsc,
  kBackspace,
  kTab,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12
};
enum KeyModifier : uint8_t { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// A keystroke as the BIOS keyboard interrupt puts it in the buffer: character,
// PC scan code, and the shift-flag bits (0040:0017: 01h right shift, 02h left
// shift, 04h ctrl, 08h alt) that are held while it is delivered.
struct KeyStroke {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  uint8_t shiftFlags = 0;
  bool ctrlBreak = false;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Shift flags at 0040:0017 as the keyboard interrupt keeps them.
constexpr uint8_t kShiftFlagRightShift = 0x01;
constexpr uint8_t kShiftFlagLeftShift = 0x02;
constexpr uint8_t kShiftFlagCtrl = 0x04;
constexpr uint8_t kShiftFlagAlt = 0x08;
constexpr uint8_t kShiftFlagsHeldMask = 0x0F;

// The stroke a special key gives with the modifiers held (Alt takes
// precedence over Ctrl, Ctrl over Shift, as in the keyboard interrupt):
// Shift-Up, Alt-F1, Ctrl-Left. The cursor keys come with character 00h.
KeyStroke StrokeForKey(PcKey key, uint8_t modifiers);
// The stroke for a typed character of code page 437 with the modifiers held:
// 'a' is 61h/1Eh; Shift makes a letter upper case; Ctrl-'a' is 01h/1Eh;
// Alt-'c' is 00h/2Eh. A control character is the stroke of its key (0Dh is
// Enter, 1Bh Esc, 01h Ctrl-A). A character with no key of its own (80h and
// up) has scan code 00h, as typed on the numeric pad with Alt. The shift
// flags are those of the modifiers given.
KeyStroke StrokeForChar(uint8_t cp437, uint8_t modifiers);
KeyStroke CtrlBreakStroke();

// Host side: the stroke enters the BIOS keyboard buffer at the next delivery
// point at which interrupts are enabled, as the keyboard interrupt would put
// it; a full buffer beeps and drops.
void QueueKeyStroke(const KeyStroke& stroke);
// No key waits anywhere: the BIOS buffer is empty and nothing is queued for
// it. A host keyboard that delivers many keys at once (a paste, a burst from
// a terminal multiplexer) hands them over one at a time on this, at the pace
// the program reads them, as a typist's keys arrive.
bool KeyboardIdle();

}  // namespace pc
