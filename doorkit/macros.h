// Text macros: values of the call named between two "@" characters.
#pragma once
#include "console/pstring.h"

// Rewrites the text in place. The macro table is not filled in yet, so a
// text passes through unchanged.
void ExpandMacros(PString& text);
