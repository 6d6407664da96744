#include "host/key_decoder.h"

#include <cstring>

#include "host/cp437.h"

namespace host {

namespace {

using pc::PcKey;

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kCancel = 0x18;
constexpr uint8_t kSubstitute = 0x1A;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kLastControl = 0x1F;
constexpr uint8_t kLastCtrlLetter = 0x1A;
constexpr uint8_t kFirstCsiFinal = 0x40;
constexpr uint8_t kLastCsiFinal = 0x7E;
constexpr uint8_t kFirstIntermediate = 0x20;
constexpr uint8_t kLastIntermediate = 0x2F;
constexpr uint8_t kFirstPrivateMarker = 0x3C;  // < = > ?
constexpr uint8_t kLastPrivateMarker = 0x3F;
constexpr uint8_t kUtf8ContinuationMask = 0xC0;
constexpr uint8_t kUtf8Continuation = 0x80;
constexpr char32_t kLastUnicode = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
// xterm's modifyOtherKeys form: ESC [ 27 ; m ; code ~
constexpr uint32_t kModifyOtherKeys = 27;

// Characters of a US keyboard that are typed with Shift held.
constexpr char kShiftedSymbols[] = "~!@#$%^&*()_+{}|:\"<>?";

uint8_t ShiftFor(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return pc::kModShift;
  return c != 0 && std::strchr(kShiftedSymbols, c) ? pc::kModShift : 0;
}

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
uint8_t ModifiersFromParam(uint32_t param) {
  if (param < 2) return 0;
  uint32_t bits = param - 1;
  uint8_t mods = 0;
  if (bits & 1) mods |= pc::kModShift;
  if (bits & 2) mods |= pc::kModAlt;
  if (bits & 4) mods |= pc::kModCtrl;
  if (bits & 8) mods |= pc::kModAlt;  // Meta is the PC's Alt
  return mods;
}

// A typed byte of code page 437 (with Alt when ESC came first).
void EmitChar(uint8_t c, uint8_t extraMods, const KeySink& emit) {
  if (c == kCtrlC && !(extraMods & pc::kModAlt)) {
    emit(pc::CtrlBreakStroke());
    return;
  }
  if (c == kDelete || c == kBackspace) {
    emit(pc::StrokeForKey(PcKey::kBackspace, extraMods));
    return;
  }
  if (c == kReturn) {
    emit(pc::StrokeForKey(PcKey::kEnter, extraMods));
    return;
  }
  if (c == kTab) {
    emit(pc::StrokeForKey(PcKey::kTab, extraMods));
    return;
  }
  if (c == kEsc) {
    emit(pc::StrokeForKey(PcKey::kEsc, extraMods));
    return;
  }
  if (c != kNul && c != kLineFeed && c <= kLastCtrlLetter) {
    // Ctrl and a letter: typed as that letter with Ctrl held.
    emit(pc::StrokeForChar(uint8_t('a' + c - 1), uint8_t(extraMods | pc::kModCtrl)));
    return;
  }
  if (c <= kLastControl) {
    emit(pc::StrokeForChar(c, uint8_t(extraMods | (c == kLineFeed ? 0 : pc::kModCtrl))));
    return;
  }
  emit(pc::StrokeForChar(c, uint8_t(extraMods | ShiftFor(c))));
}

void EmitKey(PcKey key, uint8_t mods, const KeySink& emit) { emit(pc::StrokeForKey(key, mods)); }

// ESC [ n ~ (and rxvt's $ ^ @ finals).
bool TildeKey(uint32_t code, PcKey& key) {
  switch (code) {
    case 1:  // Linux console and tmux Home
    case 7:  // rxvt Home
      key = PcKey::kHome;
      return true;
    case 2:
      key = PcKey::kIns;
      return true;
    case 3:
      key = PcKey::kDel;
      return true;
    case 4:  // Linux console and tmux End
    case 8:  // rxvt End
      key = PcKey::kEnd;
      return true;
    case 5:
      key = PcKey::kPgUp;
      return true;
    case 6:
      key = PcKey::kPgDn;
      return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:  // F1-F5
      key = PcKey(int(PcKey::kF1) + int(code - 11));
      return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:  // F6-F10
      key = PcKey(int(PcKey::kF6) + int(code - 17));
      return true;
    case 23:
    case 24:  // F11, F12
      key = PcKey(int(PcKey::kF11) + int(code - 23));
      return true;
    default:
      return false;
  }
}

// The final letter of ESC [ ... X and ESC O X.
bool LetterKey(uint8_t final, PcKey& key) {
  switch (final) {
    case 'A':
      key = PcKey::kUp;
      return true;
    case 'B':
      key = PcKey::kDown;
      return true;
    case 'C':
      key = PcKey::kRight;
      return true;
    case 'D':
      key = PcKey::kLeft;
      return true;
    case 'H':
      key = PcKey::kHome;
      return true;
    case 'F':
      key = PcKey::kEnd;
      return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':  // F1-F4
      key = PcKey(int(PcKey::kF1) + (final - 'P'));
      return true;
    case 'M':  // keypad Enter
      key = PcKey::kEnter;
      return true;
    default:
      return false;
  }
}

// rxvt's a..d: the arrows with Shift (after ESC [) or Ctrl (after ESC O).
bool RxvtArrow(uint8_t final, PcKey& key) {
  static constexpr PcKey kArrows[] = {PcKey::kUp, PcKey::kDown, PcKey::kRight, PcKey::kLeft};
  if (final < 'a' || final > 'd') return false;
  key = kArrows[final - 'a'];
  return true;
}

uint32_t Param(const KeyDecoder& d, int index, uint32_t missing) {
  return index < d.paramCount && index < kMaxCsiParams ? d.params[size_t(index)] : missing;
}

// A Unicode character typed with the given modifiers (CSI u and
// modifyOtherKeys forms).
void EmitCodePoint(char32_t c, uint8_t mods, const KeySink& emit) {
  if (c == kEsc || c == kReturn || c == kTab || c == kDelete || c == kBackspace) {
    EmitChar(uint8_t(c), mods, emit);
    return;
  }
  if (c >= kSpace && c < kDelete) {
    emit(pc::StrokeForChar(uint8_t(c), uint8_t(mods | ShiftFor(uint8_t(c)))));
    return;
  }
  uint8_t byte;
  if (Cp437FromUnicode(c, byte)) emit(pc::StrokeForChar(byte, mods));
}

void DispatchCsi(const KeyDecoder& d, uint8_t final, const KeySink& emit) {
  PcKey key;
  uint32_t first = Param(d, 0, 1);
  switch (final) {
    case '~':  // VT220 editing and function keys; ;m adds modifiers
      if (first == kModifyOtherKeys && d.paramCount >= 3) {
        EmitCodePoint(Param(d, 2, 0), ModifiersFromParam(Param(d, 1, 1)), emit);
      } else if (TildeKey(first, key)) {
        EmitKey(key, ModifiersFromParam(Param(d, 1, 1)), emit);
      }
      return;
    case '$':  // rxvt: with Shift
    case '^':  // rxvt: with Ctrl
    case '@':  // rxvt: with Ctrl and Shift
      if (TildeKey(first, key)) {
        uint8_t mods = final == '$'   ? uint8_t(pc::kModShift)
                       : final == '^' ? uint8_t(pc::kModCtrl)
                                      : uint8_t(pc::kModCtrl | pc::kModShift);
        EmitKey(key, mods, emit);
      }
      return;
    case 'Z':  // back tab
      EmitKey(PcKey::kTab, pc::kModShift, emit);
      return;
    case 'u':  // CSI code ; m u
      EmitCodePoint(first, ModifiersFromParam(Param(d, 1, 1)), emit);
      return;
    default:
      break;
  }
  if (LetterKey(final, key) && final != 'M') {
    // ESC [ A, ESC [ 1;5A (Ctrl-Up), ESC [ 1;2P (Shift-F1)
    EmitKey(key, ModifiersFromParam(Param(d, 1, 1)), emit);
  } else if (d.paramCount == 0 && RxvtArrow(final, key)) {
    EmitKey(key, pc::kModShift, emit);
  }
}

void BeginEscape(KeyDecoder& d) {
  d = KeyDecoder{};
  d.state = DecoderState::kEscape;
}

void BeginUtf8(KeyDecoder& d, uint8_t lead, bool alt) {
  d.altHeld = alt;
  if (lead >= 0xC2 && lead <= 0xDF) {
    d.codePoint = lead & 0x1F;
    d.utf8Remaining = 1;
    d.utf8Minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    d.codePoint = lead & 0x0F;
    d.utf8Remaining = 2;
    d.utf8Minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    d.codePoint = lead & 0x07;
    d.utf8Remaining = 3;
    d.utf8Minimum = 0x10000;
  } else {
    d.state = DecoderState::kGround;  // a stray continuation or an invalid lead
    return;
  }
  d.state = DecoderState::kUtf8;
}

void Ground(KeyDecoder& d, uint8_t byte, bool alt, const KeySink& emit) {
  d.state = DecoderState::kGround;
  if (byte >= kUtf8Continuation) {
    BeginUtf8(d, byte, alt);
    return;
  }
  EmitChar(byte, alt ? pc::kModAlt : 0, emit);
}

void Escape(KeyDecoder& d, uint8_t byte, const KeySink& emit) {
  switch (byte) {
    case '[':
      d.state = DecoderState::kCsi;
      return;
    case 'O':
      d.state = DecoderState::kSs3;
      return;
    case kEsc:  // the first ESC was the Esc key; the second may begin a sequence
      EmitKey(PcKey::kEsc, 0, emit);
      BeginEscape(d);
      return;
    case kCancel:
    case kSubstitute:
      d.state = DecoderState::kGround;
      return;
    default:
      Ground(d, byte, true, emit);
      return;
  }
}

void Ss3(KeyDecoder& d, uint8_t byte, const KeySink& emit) {
  PcKey key;
  if (byte >= '1' && byte <= '9' && d.paramCount == 0) {
    // Older terminals put the modifier between O and the final: ESC O 2 P.
    d.params[0] = byte - '0';
    d.paramCount = 1;
    return;
  }
  uint8_t mods = ModifiersFromParam(Param(d, 0, 1));
  if (LetterKey(byte, key)) {
    d.state = DecoderState::kGround;
    EmitKey(key, mods, emit);
  } else if (RxvtArrow(byte, key)) {
    d.state = DecoderState::kGround;
    EmitKey(key, pc::kModCtrl, emit);
  } else if (byte == kEsc) {
    BeginEscape(d);
  } else if (d.paramCount == 0) {
    // Not a sequence after all: Alt-Shift-O, then the byte as itself.
    EmitChar('O', pc::kModAlt, emit);
    if (byte == kCancel || byte == kSubstitute) {
      d.state = DecoderState::kGround;
    } else {
      Ground(d, byte, false, emit);
    }
  } else {
    d.state = DecoderState::kGround;
  }
}

void Csi(KeyDecoder& d, uint8_t byte, const KeySink& emit) {
  if (byte == '[' && d.paramCount == 0 && !d.sawParamByte) {
    d.state = DecoderState::kLinuxFunction;
    return;
  }
  if (byte >= '0' && byte <= '9') {
    d.sawParamByte = true;
    if (d.paramCount == 0) d.paramCount = 1;
    if (d.inSubParam || d.paramCount > kMaxCsiParams) return;
    uint32_t& p = d.params[size_t(d.paramCount - 1)];
    p = p * 10 + uint32_t(byte - '0');
    if (p > kMaxCsiParamValue) p = kMaxCsiParamValue;
    return;
  }
  if (byte == ';') {
    d.sawParamByte = true;
    if (d.paramCount == 0) d.paramCount = 1;  // an empty first parameter
    if (d.paramCount <= kMaxCsiParams) ++d.paramCount;
    d.inSubParam = false;
    return;
  }
  if (byte == ':') {  // sub-parameters (kitty's event types) are skipped
    d.sawParamByte = true;
    d.inSubParam = true;
    return;
  }
  if (byte >= kFirstPrivateMarker && byte <= kLastPrivateMarker) {
    // Replies and mouse reports (ESC [ ? .. , ESC [ < ..): none are asked for.
    d.state = DecoderState::kCsiIgnore;
    return;
  }
  if (byte == '$' && d.sawParamByte) {  // rxvt's Shift final
    d.state = DecoderState::kGround;
    DispatchCsi(d, byte, emit);
    return;
  }
  if (byte >= kFirstIntermediate && byte <= kLastIntermediate) {
    d.state = DecoderState::kCsiIgnore;
    return;
  }
  if (byte >= kFirstCsiFinal && byte <= kLastCsiFinal) {
    d.state = DecoderState::kGround;
    DispatchCsi(d, byte, emit);
    return;
  }
  if (byte == kEsc) {
    BeginEscape(d);
    return;
  }
  if (byte == kCancel || byte == kSubstitute) {
    d.state = DecoderState::kGround;
    return;
  }
  // A control or high byte breaks the sequence off; the byte counts as typed.
  Ground(d, byte, false, emit);
}

void CsiIgnore(KeyDecoder& d, uint8_t byte) {
  if (byte >= kFirstCsiFinal && byte <= kLastCsiFinal) {
    d.state = DecoderState::kGround;
  } else if (byte == kEsc) {
    BeginEscape(d);
  } else if (byte < kFirstIntermediate || byte > kLastPrivateMarker) {
    d.state = DecoderState::kGround;  // not a sequence byte: give up on it
  }
}

void LinuxFunction(KeyDecoder& d, uint8_t byte, const KeySink& emit) {
  d.state = DecoderState::kGround;
  if (byte >= 'A' && byte <= 'E') {  // Linux console F1-F5
    EmitKey(PcKey(int(PcKey::kF1) + (byte - 'A')), 0, emit);
  } else if (byte == kEsc) {
    BeginEscape(d);
  }
}

void Utf8(KeyDecoder& d, uint8_t byte, const KeySink& emit) {
  if ((byte & kUtf8ContinuationMask) != kUtf8Continuation) {
    // Cut short: the character is lost, the byte starts afresh.
    d.state = DecoderState::kGround;
    if (byte == kEsc) {
      BeginEscape(d);
    } else {
      Ground(d, byte, false, emit);
    }
    return;
  }
  d.codePoint = (d.codePoint << 6) | (byte & 0x3F);
  if (--d.utf8Remaining > 0) return;
  d.state = DecoderState::kGround;
  char32_t c = d.codePoint;
  if (c < d.utf8Minimum || c > kLastUnicode || (c >= kFirstSurrogate && c <= kLastSurrogate)) {
    return;
  }
  uint8_t cp437;
  if (Cp437FromUnicode(c, cp437)) emit(pc::StrokeForChar(cp437, d.altHeld ? pc::kModAlt : 0));
}

}  // namespace

void DecodeKeyByte(KeyDecoder& d, uint8_t byte, const KeySink& emit) {
  switch (d.state) {
    case DecoderState::kGround:
      if (byte == kEsc) {
        BeginEscape(d);
      } else {
        Ground(d, byte, false, emit);
      }
      return;
    case DecoderState::kEscape:
      Escape(d, byte, emit);
      return;
    case DecoderState::kSs3:
      Ss3(d, byte, emit);
      return;
    case DecoderState::kCsi:
      Csi(d, byte, emit);
      return;
    case DecoderState::kCsiIgnore:
      CsiIgnore(d, byte);
      return;
    case DecoderState::kLinuxFunction:
      LinuxFunction(d, byte, emit);
      return;
    case DecoderState::kUtf8:
      Utf8(d, byte, emit);
      return;
  }
}

bool KeyDecoderPending(const KeyDecoder& d) { return d.state != DecoderState::kGround; }

void ExpireKeyDecoder(KeyDecoder& d, const KeySink& emit) {
  DecoderState state = d.state;
  bool bare = d.paramCount == 0 && !d.sawParamByte;
  d = KeyDecoder{};
  switch (state) {
    case DecoderState::kEscape:
      EmitKey(PcKey::kEsc, 0, emit);
      return;
    case DecoderState::kSs3:
      if (bare) EmitChar('O', pc::kModAlt, emit);
      return;
    case DecoderState::kCsi:
      if (bare) EmitChar('[', pc::kModAlt, emit);
      return;
    default:
      return;
  }
}

}  // namespace host
