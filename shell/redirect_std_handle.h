// Putting a file on a standard handle for the child, the handle's old self
// kept as a duplicate.
#pragma once
#include <cstdint>

#include "base/pstring.h"

constexpr uint16_t kNotRedirected = 0xFFFF;

// handle 0 (stdin), 1 or 2; name empty for none; a name starting with ">"
// appends. The name is put at psp:nameOffset for DOS. 0, or DOS's error.
uint16_t RedirectStdHandle(uint16_t handle, const PString& name, uint16_t& keptDuplicate,
                           uint16_t psp, uint16_t nameOffset);
