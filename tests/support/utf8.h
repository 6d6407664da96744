// What a test checks of text meant for a UTF-8 terminal.
#pragma once
#include <string>

namespace testsupport {

// True when the text is well-formed UTF-8 (RFC 3629, section 4).
bool ValidUtf8(const std::string& text);

}  // namespace testsupport
