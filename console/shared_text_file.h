// Text files opened with DOS sharing modes, so that a display file the BBS
// or another node holds open can still be read. The record is the runtime's
// text file with its open step replaced: Reset, Rewrite and Append of the
// runtime open it.
#pragma once
#include <cstdint>

#include "base/pstring.h"
#include "pc/runtime/text_file.h"

using SharedTextFile = pc::TextFile;

// The open-mode byte the last open computed lives in the record's user data.
constexpr size_t kSharedOpenModeByte = 0;
inline uint8_t SharedOpenMode(const SharedTextFile& file) {
  return file.userData[kSharedOpenModeByte];
}

// Sets the share mode at once (for every open that follows), then prepares
// the record: closed, no handle, a 128-byte buffer, the shared open step
// and the name cut to 79 characters.
void AssignShared(SharedTextFile& file, const PString& name, bool othersRead, bool othersWrite);

// The open step AssignShared puts in. Input opens with the share mode and
// read access; output creates the file, closes it and opens it again with
// the share mode and write access (a create cannot carry a sharing mode);
// append opens (or creates as for output) and goes to the end. Returns 0 or
// the DOS error code; a handle already opened is closed again on failure.
int SharedOpenStep(pc::TextFile& file);

// The record's state: 1 closed, 2 input, 3 output, 4 input and output, 0
// never assigned.
constexpr uint8_t kTextStateUnassigned = 0;
constexpr uint8_t kTextStateClosed = 1;
constexpr uint8_t kTextStateInput = 2;
constexpr uint8_t kTextStateOutput = 3;
constexpr uint8_t kTextStateInOut = 4;
uint8_t TextFileState(const pc::TextFile& file);
