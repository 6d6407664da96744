// The line editor: one line typed and edited in a field that both sides see.
#pragma once
#include <cstdint>

#include "base/pstring.h"

// Reads the line key by key from GetKey. The field is maxLength characters
// wide from where the cursor stands; there is no insert mode. Enter stores
// the line in text; Esc leaves text as it was (after clear and the cut to
// maxLength) and sets DoorSession.inputEscaped. The line's characters are
// shown as typed: codes and macros in it are not expanded.
void InputLine(PString& text, uint8_t maxLength, bool clearFirst, bool upperCase, char fill);

// The same editor reading from another key source (GetKey for the door).
using KeySource = uint8_t (*)();
void InputLineFrom(KeySource nextKey, PString& text, uint8_t maxLength, bool clearFirst,
                   bool upperCase, char fill);
