// The code that runs while the door's image is away: native routines of
// the machine, reached through the far jumps laid into the resident part.
// They are entered with DS at the door's PSP and read everything they need
// from the resident part there (swap record, descriptors, exec block,
// handles), nothing from the door's own data.
#pragma once
#include <cstdint>

#include "pc/core/memory.h"

// Releases the door's memory, runs the child, puts back the handles and,
// when swapping, grows the block back and reads the image back.
pc::FarPtr ResidentEntry();
// RecreateBlock over the descriptor in the resident part; carry on failure.
pc::FarPtr RecreateBlockEntry();
// The read-back of a method (1, 2, 4), or none for the modes that swap
// nothing.
pc::FarPtr ReadBackEntry(int8_t method);

// Lays a far jump to target at psp:offset.
void PutFarJump(uint16_t psp, uint16_t offset, pc::FarPtr target);
pc::FarPtr FarJumpTarget(uint16_t psp, uint16_t offset);
