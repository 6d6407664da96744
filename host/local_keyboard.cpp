#include "host/local_keyboard.h"

#include <deque>

#include "pc/core/interrupts.h"

namespace host {

namespace {

std::deque<pc::KeyStroke>& Typed() {
  static std::deque<pc::KeyStroke> typed;
  return typed;
}

void FeedTypedKey() {
  std::deque<pc::KeyStroke>& typed = Typed();
  if (typed.empty() || !pc::KeyboardIdle()) return;
  pc::QueueKeyStroke(typed.front());
  typed.pop_front();
}

}  // namespace

void ResetLocalKeyboard() { Typed().clear(); }

// A key goes in by the keyboard's interrupt: only where one can be taken.
void FeedLocalKeyboard() { pc::AddInterruptDeliveryHook(FeedTypedKey); }

void TypeLocalKey(const pc::KeyStroke& stroke) {
  std::deque<pc::KeyStroke>& typed = Typed();
  if (stroke.ctrlBreak) {
    typed.clear();  // a break empties the keyboard buffer anyway
    pc::QueueKeyStroke(stroke);
    return;
  }
  if (typed.size() < kTypedKeysKept) typed.push_back(stroke);
}

}  // namespace host
