// Int 16h: the keyboard services a program reads its keys through.
#include "pc/bios/bios_data.h"
#include "pc/bios/key_script.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/keyboard_state.h"
#include "pc/core/clock.h"
#include "pc/core/idle.h"
#include "pc/core/interrupts.h"

namespace pc {

namespace {

constexpr uint8_t kInterruptKeyboard = 0x16;

// Functions (AH).
constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kKeyAvailable = 0x01;
constexpr uint8_t kShiftStatus = 0x02;
constexpr uint8_t kStoreKey = 0x05;
constexpr uint8_t kReadEnhancedKey = 0x10;
constexpr uint8_t kEnhancedKeyAvailable = 0x11;
constexpr uint8_t kEnhancedShiftStatus = 0x12;

constexpr uint8_t kEnhancedPrefix = 0xE0;  // the grey keys of the 101-key board
constexpr uint8_t kStoreFull = 0x01;
constexpr uint8_t kShiftFlags2SysReq = 0x04;
constexpr uint8_t kEnhancedStatusSysReq = 0x80;
constexpr uint8_t kShiftFlags2Direct = 0x73;  // left ctrl/alt, scroll/num/caps pressed

// The old functions give a grey key's E0h character as 00h, so a program
// written for the 84-key board sees the keys it knows.
uint16_t AsOldKeyboard(uint16_t word) {
  if ((word & 0xFF) == kEnhancedPrefix && (word >> 8) != 0) return word & 0xFF00;
  return word;
}

// One idle wait of a program blocked on the keyboard, at most (it simply
// waits again): an hour of machine time.
constexpr int64_t kLongestKeyWaitNs = 3600 * kNsPerSecond;

// The program waits on an empty buffer: the shift keys are let go, the key
// script may type its next key.
void WaitingOnEmptyBuffer() {
  ShowHeldKeys(0);
  FeedKeyScript();
}

uint16_t ReadKey() {
  uint16_t word = 0;
  uint8_t held = 0;
  while (!TakeKeyWord(&word, &held)) {
    WaitingOnEmptyBuffer();
    if (!KeyBufferEmpty()) continue;
    // Waiting in here, the program cannot look at the tick: the wait ends
    // at a key, a device event or a deadline source, not on tick edges.
    MachineIdleToDeadline(MachineNowNs() + kLongestKeyWaitNs);
  }
  ShowHeldKeys(held);
  return word;
}

bool KeyAvailable(uint16_t* word) {
  uint8_t held = 0;
  if (PeekKeyWord(word, &held)) return true;
  WaitingOnEmptyBuffer();
  if (PeekKeyWord(word, &held)) return true;
  NotePoll();
  return false;
}

void KeyboardServices(Regs& r) {
  // The BIOS enables interrupts at once, so keys arrive while it waits.
  EnableInterrupts();
  uint16_t word = 0;
  switch (r.ah()) {
    case kReadKey:
      r.ax = AsOldKeyboard(ReadKey());
      break;
    case kReadEnhancedKey:
      r.ax = ReadKey();
      break;
    case kKeyAvailable:
    case kEnhancedKeyAvailable: {
      bool available = KeyAvailable(&word);
      r.set_zero(!available);
      if (available) r.ax = r.ah() == kKeyAvailable ? AsOldKeyboard(word) : word;
      break;
    }
    case kShiftStatus:
      r.set_al(BdaByte(kBdaShiftFlags));
      break;
    case kEnhancedShiftStatus: {
      uint8_t flags2 = BdaByte(kBdaShiftFlags2);
      uint8_t status = flags2 & kShiftFlags2Direct;
      if (flags2 & kShiftFlags2SysReq) status |= kEnhancedStatusSysReq;
      r.set_al(BdaByte(kBdaShiftFlags));
      r.set_ah(status);
      break;
    }
    case kStoreKey:
      r.set_al(StoreKeyWord(r.cx, 0) ? 0 : kStoreFull);
      break;
    default:
      break;
  }
}

}  // namespace

void InstallKeyboard() {
  InstallKeyboardBuffer();
  SetVector(kInterruptKeyboard, AllocateNativeStub(KeyboardServices, "keyboard services"));
}

}  // namespace pc
