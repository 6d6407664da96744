// Where the swap file goes: TMP, TEMP, the current directory or the root,
// the first that is a folder one may write in.
#pragma once
#include "base/pstring.h"

// directory becomes the folder's full path, ending in a backslash; false
// when none of them will do.
bool ChooseSwapDir(PString& directory);
