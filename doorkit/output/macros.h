// Text macros: values of the call named between two "@" characters.
#pragma once
#include "base/pstring.h"

// Rewrites the text in place: the first "@CLREOL@" becomes the sequence that
// clears to the end of the line; then each "@NAME@" from the left, its name
// compared in upper case, is replaced by its value, and the scan goes on
// behind the inserted value, so no value is ever expanded again. An "@" that
// begins no known name ends the expansion there; the rest stays as written.
// "@CLS@" clears the screen at once. The text is cut at 255 bytes.
void ExpandMacros(PString& text);
