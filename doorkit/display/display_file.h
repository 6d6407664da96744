// Text files shown to both sides: the BBS's display files and files the
// sysop names, with an optional More prompt after each screenful.
#pragma once
#include "base/pstring.h"

// A name without extension picks the ".ANS" file when ANSI is on (else the
// ".ASC" one). Nothing is shown when no file is found or it stays locked.
void DisplayFile(const PString& name, bool withMore);
