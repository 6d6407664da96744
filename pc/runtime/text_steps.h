// What the text-file operations share: running a step, the state checks,
// and the DOS disk steps Assign puts in.
#pragma once
#include "pc/runtime/text_file.h"

namespace pc {

// Runs a step (none: nothing to do) and keeps its error; true when it worked.
bool RunStep(TextStep step, TextFile& file);
// The usable buffer size, whatever a step left in bufferSize.
uint16_t BufferCapacity(const TextFile& file);

// True when a read (a write) may go ahead: no earlier error is unread and
// the file is open for it. Otherwise false, with the error of a file in the
// wrong state kept.
bool CanRead(TextFile& file);
bool CanWrite(TextFile& file);

// The disk steps: open by DOS name with fileMode's sharing.
int DiskOpenStep(TextFile& file);

}  // namespace pc
