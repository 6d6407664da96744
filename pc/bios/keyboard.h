// The keyboard side of the BIOS: the type-ahead buffer at 0040:001E that the
// keyboard interrupt fills and int 16h empties, and the shift flags.
//
// Shift flags: the modifier bits of 0040:0017 (and the left Ctrl and Alt
// bits of 0040:0018) show the keys held with the stroke being typed. They are
// set when a stroke enters the buffer, set again to the stroke's own
// modifiers when int 16h hands that stroke to the program, and released when
// int 16h next finds the buffer empty. So a program that reads Shift-Up and
// looks at the flags at once sees Shift down; a plain Up read after it sees
// no shift, even with keys typed ahead.
#pragma once
#include <cstdint>

#include "pc/bios/keys.h"

namespace pc {

// Installs the buffer, the keyboard interrupt's delivery hook and int 16h.
void InstallKeyboard();

// The keyboard interrupt for one stroke: Ctrl-Break empties the buffer, sets
// the break flag at 0040:0071, calls int 1Bh and stores a 0000h word; any
// other stroke is stored; a full buffer beeps and drops the stroke.
void KeyboardInterrupt(const KeyStroke& stroke);

// Stores a word (scan code high, character low). False when the buffer is full.
bool StoreKeyWord(uint16_t word, uint8_t heldFlags);
bool KeyBufferEmpty();
int KeysInBuffer();

// The buffer holds 15 keys: one word always stays free.
constexpr int kKeyBufferCapacity = 15;
constexpr uint32_t kFullBufferBeepHz = 1000;
constexpr int64_t kFullBufferBeepNs = 60'000'000;

}  // namespace pc
