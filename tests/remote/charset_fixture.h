// Code page 437 and UTF-8 texts for the tests of callers' character sets:
// a drawn wall line in both, a wall holding it, and a check of UTF-8.
#pragma once

#include <string>

#include "tests/remote/door_process.h"
#include "tests/support/utf8.h"

namespace remotetest {

// A wall line drawn with code page 437: a box corner, lines, an "e" acute
// (82h), a shade and a block: "┌──┐ café ░█".
extern const std::string kBoxLine;
// The same in UTF-8 (U+250C, U+2500, U+2500, U+2510, U+00E9, U+2591, U+2588).
extern const std::string kBoxLineUtf8;

// Writes the wall: nine default lines, then this one.
void WriteWall(const NodeFolder& folder, const std::string& lastLine);

using testsupport::ValidUtf8;

}  // namespace remotetest
