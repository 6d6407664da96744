// Bringing a released memory block back at the address it had: the free
// memory around it split and merged so that a block of the recorded size
// begins at the recorded control block. Works on the chain in memory alone,
// as the resident code does while the door is away.
#pragma once
#include <cstdint>

#include "shell/swap_record.h"

// The walk starts at firstMcb. False when the place is not free memory.
// The control block gets its mark and size; its owner and the rest come
// back with the block's own bytes.
bool RecreateBlock(uint16_t firstMcb, const BlockDescriptor& block);
