// Running the child: the door's image swapped out (in swapping mode), the
// resident part laid over the PSP, handles and redirections set for the
// child, and everything put back on the return.
#pragma once
#include <cstdint>
#include <string>

#include "base/pstring.h"
#include "shell/redirections.h"

// mode: the swap flags (positive, swapping with the method PrepareSwap
// chose), 0 plain spawn, -1 exec-and-end. The result as SwapExec gives it.
uint16_t DoSpawn(int mode, const PString& program, const std::string& args,
                 const uint8_t* environment, uint16_t environmentBytes,
                 const RedirectionNames& redirections);
