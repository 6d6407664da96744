// The two families of colour codes a text may carry instead of ANSI
// sequences: pipe codes ("|" and two decimal digits) and "@X" codes ("@X"
// and two hexadecimal digits naming a PC text attribute). Each expander
// rewrites its text in place; with ANSI off the codes are removed.
#pragma once
#include "base/pstring.h"

void ExpandPipeCodes(PString& text);
void ExpandColourCodes(PString& text);
