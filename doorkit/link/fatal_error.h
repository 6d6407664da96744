// The short report with which the kit ends the door on a port failure.
#pragma once
#include <cstdint>

#include "base/pstring.h"

// On the local console only: "\r\n", the message and a bell, then "Error
// code: " and the code; ends the program with the code as error level.
[[noreturn]] void FatalError(const PString& message, uint8_t code);
