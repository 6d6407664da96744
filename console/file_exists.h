// Whether a file is there, by the DOS attribute call.
#pragma once
#include "base/pstring.h"

// True for a file (hidden, system and read-only included) at the name,
// relative to the current drive and directory unless it has a path of its
// own; false for a directory, a volume label or nothing. The name is cut to
// 79 characters and wildcards are not expanded.
bool FileExists(const PString& name);
