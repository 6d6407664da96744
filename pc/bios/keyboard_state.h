// What the keyboard BIOS keeps beside the data area: strokes the host has
// typed that the keyboard interrupt has not yet taken, and the shift keys
// each buffered word was typed with.
#pragma once
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "pc/bios/keys.h"
#include "pc/core/machine.h"

namespace pc {

struct KeyboardState : MachinePart {
  std::deque<KeyStroke> pending;
  std::unordered_map<uint16_t, uint8_t> heldAt;  // by buffer word offset
  bool inInterrupt = false;
};

void InstallKeyboardBuffer();
// Sets the modifier bits of 0040:0017 and 0040:0018 to the keys held.
void ShowHeldKeys(uint8_t heldFlags);
// The word at the head and the shift keys it was typed with; false when empty.
bool PeekKeyWord(uint16_t* word, uint8_t* heldFlags);
bool TakeKeyWord(uint16_t* word, uint8_t* heldFlags);

}  // namespace pc
