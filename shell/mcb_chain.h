// Walking DOS's chain of memory control blocks as a program does: the
// first block from the list of lists (int 21h AH=52h), each next one
// right behind the block.
#pragma once
#include <cstdint>

constexpr uint8_t kMcbMiddle = 'M';
constexpr uint8_t kMcbLast = 'Z';

uint8_t McbType(uint16_t mcb);
uint16_t McbOwner(uint16_t mcb);
uint16_t McbSize(uint16_t mcb);
inline uint16_t NextMcb(uint16_t mcb) { return uint16_t(mcb + McbSize(mcb) + 1); }

// The first block of the chain, or fallback when DOS's answer is not a
// block marked "M".
uint16_t FirstMcb(uint16_t fallback);

// A block of the door's other than its own (and the environment that must
// stay, 0 for none): what a swap takes with it.
bool IsExtraBlock(uint16_t mcb, uint16_t psp, uint16_t ownMcb, uint16_t keptEnvironmentMcb);
