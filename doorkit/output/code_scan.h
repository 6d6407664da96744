// The scan both colour-code expanders share: each occurrence of the code's
// first character either starts a complete code, which is replaced, or is
// copied as it is and the scan goes on behind it.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/pstring.h"

// Looks at a candidate code (exactly codeLength bytes, the first being the
// lead character). Returns the replacement, empty to remove the code, or
// nothing when the bytes do not form a code.
using CodeReplacer = std::optional<std::string> (*)(std::string_view candidate);

void ReplaceCodes(PString& text, char lead, size_t codeLength, CodeReplacer replacer);
