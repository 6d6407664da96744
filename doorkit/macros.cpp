#include "doorkit/macros.h"

void ExpandMacros(PString&) {}
