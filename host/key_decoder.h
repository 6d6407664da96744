// The sysop terminal's input: UTF-8 text and the escape sequences xterm,
// VT terminals, the Linux console, rxvt and tmux send for special keys,
// decoded into PC keystrokes. A state machine fed one byte at a time: it can
// stop and resume at any byte and keeps no buffer that input could grow.
//
//   F1-F4      ESC O P..S, ESC [ 11~..14~, ESC [ [ A..D, ESC [ 1;m P..S
//   F5-F12     ESC [ 15~ 17~..21~ 23~ 24~, ESC [ [ E (F5)
//   cursor     ESC [ A..D, ESC O A..D, ESC [ H / F, ESC [ 1~ 4~ 7~ 8~ (Home, End)
//   editing    ESC [ 2~ Ins, 3~ Del, 5~ PgUp, 6~ PgDn, ESC [ Z Shift-Tab
//   modifiers  the xterm parameter ;m (2 Shift, 3 Alt, 5 Ctrl, and their
//              sums plus one), rxvt's finals $ (Shift) ^ (Ctrl) @ (both)
//              and its ESC [ a..d / ESC O a..d for Shift- and Ctrl-arrows
//   Alt-key    ESC and the key
//   Esc        ESC alone, once the terminal has sent nothing after it for a
//              moment (KeyDecoderPending, then ExpireKeyDecoder)
//   Ctrl-C     the break key (Ctrl-Break), as it interrupts a program on
//              the host; the 03h keystroke itself cannot be typed here
//
// Characters outside code page 437 and sequences it does not know are
// dropped.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "pc/bios/keys.h"

namespace host {

using KeySink = std::function<void(const pc::KeyStroke&)>;

enum class DecoderState {
  kGround,
  kEscape,         // ESC seen
  kSs3,            // ESC O
  kCsi,            // ESC [ and parameters
  kCsiIgnore,      // a control sequence of no interest, until its final byte
  kLinuxFunction,  // ESC [ [
  kUtf8,           // inside a multi-byte character
};

constexpr int kMaxCsiParams = 4;
constexpr uint32_t kMaxCsiParamValue = 65535;

struct KeyDecoder {
  DecoderState state = DecoderState::kGround;
  // Control sequence parameters; later ones are counted but not kept.
  std::array<uint32_t, kMaxCsiParams> params{};
  int paramCount = 0;
  bool inSubParam = false;
  bool sawParamByte = false;
  // UTF-8: the code point so far, continuation bytes still due, the least
  // value this length may encode (anything below is an overlong form).
  char32_t codePoint = 0;
  int utf8Remaining = 0;
  char32_t utf8Minimum = 0;
  bool altHeld = false;  // ESC came before the character
};

void DecodeKeyByte(KeyDecoder& decoder, uint8_t byte, const KeySink& emit);
// An escape sequence (or character) has begun and is not complete.
bool KeyDecoderPending(const KeyDecoder& decoder);
// Nothing more came: ESC alone is the Esc key, ESC O is Alt-Shift-O, ESC [
// is Alt-[; a half sequence or character is dropped.
void ExpireKeyDecoder(KeyDecoder& decoder, const KeySink& emit);

// How long the terminal may pause inside a sequence before ESC counts as
// the Esc key.
constexpr int64_t kEscapeTimeoutNs = 50'000'000;

}  // namespace host
