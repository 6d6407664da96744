// The one DOS open-mode byte every file open of the program uses: access in
// bits 0-2, sharing mode in bits 4-6. It is the runtime's own byte, so text
// files, record files and shared text files all follow it.
#pragma once
#include <cstdint>

#include "pc/runtime/file_mode.h"

inline uint8_t& fileOpenMode = pc::fileMode;

// Read/write access with the sharing mode that grants others the given
// access: deny none 42h, deny write 22h, deny read 32h, deny all 12h. It
// stays in force for every later open until set again.
void SetShareMode(bool othersRead, bool othersWrite);
