// The redirections of a command line ("<", ">", ">>", ">&", ">&>"), cut off
// the argument text before the program sees it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/pstring.h"

// Each name is a heap allocation (length byte, text), or none. An append
// has ">" in front of its name.
struct RedirectionNames {
  uint8_t* stdinName = nullptr;
  uint8_t* stdoutName = nullptr;
  uint8_t* stderrName = nullptr;
};

// The text of a name, empty for none.
PString RedirectionName(const uint8_t* name);
void FreeRedirectionNames(RedirectionNames& names);

// Reads the redirections from start (the first "<" or ">") on and cuts the
// text just before start. False for an empty name, a stream redirected
// twice, or no memory for a name; names already taken stay in names for the
// caller to free.
bool ParseRedirections(PString& args, size_t start, RedirectionNames& names);
