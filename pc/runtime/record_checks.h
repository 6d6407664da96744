// What the record-file operations share.
#pragma once
#include "pc/runtime/record_file.h"

namespace pc {

// True when an operation on an open file may go ahead: no earlier error is
// unread and the file is open. Otherwise false, with the error of a file
// that is not open kept.
bool CanUse(RecordFile& file);

}  // namespace pc
