// The type-ahead buffer and the keyboard interrupt that fills it.
#include <deque>
#include <memory>
#include <unordered_map>

#include "pc/bios/bios_data.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/keyboard_state.h"
#include "pc/bios/speaker_ports.h"
#include "pc/core/machine.h"

namespace pc {

namespace {

constexpr uint8_t kInterruptBreak = 0x1B;
constexpr uint8_t kKeyboardIrqMask = 1 << 1;  // IRQ 1 on the master 8259
constexpr uint16_t kBreakWord = 0x0000;
constexpr uint8_t kShiftFlags2LeftCtrl = 0x01;
constexpr uint8_t kShiftFlags2LeftAlt = 0x02;
constexpr uint8_t kShiftFlags2HeldMask = kShiftFlags2LeftCtrl | kShiftFlags2LeftAlt;

struct Bounds {
  uint16_t start, end;
};

// The buffer may be moved by a program through 0040:0080 and 0040:0082;
// nonsense there falls back on the standard place.
Bounds BufferBounds() {
  uint16_t start = BdaWord(kBdaKeyBufferStart);
  uint16_t end = BdaWord(kBdaKeyBufferLimit);
  if (start >= end || (start & 1) || ((end - start) & 1) || end - start < 4) {
    return Bounds{kBdaKeyBuffer, kBdaKeyBufferEnd};
  }
  return Bounds{start, end};
}

bool InBuffer(const Bounds& b, uint16_t p) {
  return p >= b.start && p < b.end && ((p - b.start) & 1) == 0;
}

// Head and tail as the BIOS uses them; pointers a program left outside the
// buffer empty it rather than let a store land elsewhere.
Bounds Pointers(const Bounds& b) {
  uint16_t head = BdaWord(kBdaKeyHead);
  uint16_t tail = BdaWord(kBdaKeyTail);
  if (!InBuffer(b, head) || !InBuffer(b, tail)) {
    head = tail = b.start;
    SetBdaWord(kBdaKeyHead, head);
    SetBdaWord(kBdaKeyTail, tail);
  }
  return Bounds{head, tail};
}

uint16_t Advance(const Bounds& b, uint16_t p) {
  p = uint16_t(p + 2);
  return p >= b.end ? b.start : p;
}

void DeliverPendingKeys() {
  CpuState& cpu = TheCpu();
  KeyboardState& kb = MachinePartOf<KeyboardState>();
  if (kb.pending.empty() || !cpu.interruptFlag || cpu.delivering || kb.inInterrupt) return;
  // A program that masks IRQ 1 holds the keyboard off.
  if (ThePicPair().master.imr & kKeyboardIrqMask) return;
  // As for any hardware interrupt: IF is clear while the handler runs. A
  // break handler may end the program from inside; the machine is left as
  // the interrupt's return would leave it.
  struct InInterrupt {
    CpuState& cpu;
    KeyboardState& kb;
    InInterrupt(CpuState& state, KeyboardState& keyboard) : cpu(state), kb(keyboard) {
      kb.inInterrupt = true;
      cpu.interruptFlag = false;
      cpu.delivering = true;
    }
    ~InInterrupt() {
      cpu.delivering = false;
      cpu.interruptFlag = true;
      kb.inInterrupt = false;
    }
  } scope(cpu, kb);
  while (!kb.pending.empty()) {
    KeyStroke s = kb.pending.front();
    kb.pending.pop_front();
    ++cpu.interruptsDelivered;  // IRQ 1, as far as the idle point is concerned
    KeyboardInterrupt(s);
  }
}

}  // namespace

void ShowHeldKeys(uint8_t heldFlags) {
  uint8_t held = heldFlags & kShiftFlagsHeldMask;
  SetBdaByte(kBdaShiftFlags, uint8_t((BdaByte(kBdaShiftFlags) & ~kShiftFlagsHeldMask) | held));
  uint8_t held2 = 0;
  if (held & kShiftFlagCtrl) held2 |= kShiftFlags2LeftCtrl;
  if (held & kShiftFlagAlt) held2 |= kShiftFlags2LeftAlt;
  SetBdaByte(kBdaShiftFlags2, uint8_t((BdaByte(kBdaShiftFlags2) & ~kShiftFlags2HeldMask) | held2));
}

bool StoreKeyWord(uint16_t word, uint8_t heldFlags) {
  Bounds b = BufferBounds();
  Bounds p = Pointers(b);
  uint16_t next = Advance(b, p.end);
  if (next == p.start) return false;
  SetBdaWord(p.end, word);
  MachinePartOf<KeyboardState>().heldAt[p.end] = heldFlags;
  SetBdaWord(kBdaKeyTail, next);
  NoteProgress();
  return true;
}

bool PeekKeyWord(uint16_t* word, uint8_t* heldFlags) {
  Bounds b = BufferBounds();
  Bounds p = Pointers(b);
  if (p.start == p.end) return false;
  *word = BdaWord(p.start);
  auto& held = MachinePartOf<KeyboardState>().heldAt;
  auto it = held.find(p.start);
  *heldFlags = it == held.end() ? 0 : it->second;
  return true;
}

bool TakeKeyWord(uint16_t* word, uint8_t* heldFlags) {
  if (!PeekKeyWord(word, heldFlags)) return false;
  Bounds b = BufferBounds();
  SetBdaWord(kBdaKeyHead, Advance(b, BdaWord(kBdaKeyHead)));
  return true;
}

bool KeyBufferEmpty() { return KeysInBuffer() == 0; }

int KeysInBuffer() {
  Bounds b = BufferBounds();
  Bounds p = Pointers(b);
  int bytes = p.end >= p.start ? p.end - p.start : (b.end - b.start) - (p.start - p.end);
  return bytes / 2;
}

void KeyboardInterrupt(const KeyStroke& stroke) {
  ShowHeldKeys(stroke.shiftFlags);
  if (stroke.ctrlBreak) {
    Bounds b = BufferBounds();
    SetBdaWord(kBdaKeyHead, b.start);
    SetBdaWord(kBdaKeyTail, b.start);
    SetBdaByte(kBdaBreakFlag, BdaByte(kBdaBreakFlag) | kBreakFlagBit);
    Regs r;
    CallInterrupt(kInterruptBreak, r);
    StoreKeyWord(kBreakWord, stroke.shiftFlags);
    return;
  }
  if (!StoreKeyWord(uint16_t(stroke.scan << 8 | stroke.ascii), stroke.shiftFlags)) {
    BiosBeep(kFullBufferBeepHz, kFullBufferBeepNs);
  }
}

void QueueKeyStroke(const KeyStroke& stroke) {
  KeyboardState* kb = FindMachinePart<KeyboardState>();
  if (!kb) return;  // no BIOS: no keyboard
  kb->pending.push_back(stroke);
}

bool KeyboardIdle() {
  KeyboardState* kb = FindMachinePart<KeyboardState>();
  return kb && kb->pending.empty() && KeyBufferEmpty();
}

void InstallKeyboardBuffer() {
  InstallMachinePart(std::make_unique<KeyboardState>());
  SetBdaWord(kBdaKeyBufferStart, kBdaKeyBuffer);
  SetBdaWord(kBdaKeyBufferLimit, kBdaKeyBufferEnd);
  SetBdaWord(kBdaKeyHead, kBdaKeyBuffer);
  SetBdaWord(kBdaKeyTail, kBdaKeyBuffer);
  AddInterruptDeliveryHook(DeliverPendingKeys);
}

}  // namespace pc
