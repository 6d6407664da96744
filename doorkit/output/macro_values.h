// The text macros by name, each with the value that replaces it.
#pragma once
#include <span>
#include <string_view>

#include "base/pstring.h"

struct MacroEntry {
  std::string_view name;  // upper case, with its closing "@"
  PString (*value)();
  bool clearsScreen = false;  // the screen is cleared after the replacement
};

// In the order they are tried.
std::span<const MacroEntry> MacroTable();
