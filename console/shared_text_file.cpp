#include "console/shared_text_file.h"

#include "console/share_mode.h"
#include "pc/runtime/dos_file_calls.h"
#include "pc/runtime/error_numbers.h"

namespace {

int SharedRead(pc::TextFile& file) {
  uint32_t got = 0;
  int error = pc::DosReadFile(file.handle, file.buffer.data(), pc::kTextBufferBytes, &got);
  file.bufferPos = 0;
  file.bufferEnd = static_cast<uint16_t>(got);
  return error;
}

// A write DOS takes only in part (the disk is full) is a disk write error.
int SharedWrite(pc::TextFile& file) {
  uint32_t wanted = file.bufferPos;
  file.bufferPos = 0;
  if (wanted == 0) return 0;
  uint32_t put = 0;
  int error = pc::DosWriteFile(file.handle, file.buffer.data(), wanted, &put);
  if (error != 0) return error;
  return put < wanted ? pc::kErrorDiskWrite : 0;
}

int SharedClose(pc::TextFile& file) { return pc::DosCloseFile(file.handle); }

// A create cannot carry a sharing mode: create, close, and open again. A
// failing close of the fresh file is not reported; the open says enough.
int CreateThenOpen(pc::TextFile& file, uint8_t openMode) {
  uint16_t created = pc::kNoHandle;
  int error = pc::DosCreateFile(file.name, pc::kNormalAttributes, &created);
  if (error != 0) return error;
  pc::DosCloseFile(created);
  return pc::DosOpenFile(file.name, openMode, &file.handle);
}

int OpenForState(pc::TextFile& file, uint8_t openMode) {
  switch (file.state) {
    case pc::TextState::kInput:
      return pc::DosOpenFile(file.name, openMode, &file.handle);
    case pc::TextState::kOutput:
      return CreateThenOpen(file, openMode);
    case pc::TextState::kInOut: {
      int error = pc::DosOpenFile(file.name, openMode, &file.handle);
      if (error != 0) error = CreateThenOpen(file, openMode);
      if (error != 0) return error;
      return pc::DosSeekFile(file.handle, pc::kSeekFromEnd, 0, nullptr);
    }
    default:
      return pc::kErrorFileNotAssigned;
  }
}

uint8_t AccessFor(pc::TextState state) {
  switch (state) {
    case pc::TextState::kInput:
      return pc::kAccessRead;
    case pc::TextState::kOutput:
      return pc::kAccessWrite;
    default:
      return pc::kAccessReadWrite;
  }
}

}  // namespace

void AssignShared(SharedTextFile& file, const PString& name, bool othersRead, bool othersWrite) {
  SetShareMode(othersRead, othersWrite);
  pc::Assign(file, name.view().substr(0, pc::kMaxFileNameChars));
  file.bufferSize = pc::kTextBufferBytes;
  file.open = SharedOpenStep;
}

int SharedOpenStep(pc::TextFile& file) {
  uint8_t openMode =
      static_cast<uint8_t>((fileOpenMode & ~pc::kAccessBits) | AccessFor(file.state));
  file.userData[kSharedOpenModeByte] = openMode;
  file.handle = pc::kNoHandle;
  int error = OpenForState(file, openMode);
  if (error != 0) {
    if (file.handle != pc::kNoHandle) pc::DosCloseFile(file.handle);
    file.handle = pc::kNoHandle;
    return error;
  }
  bool input = file.state == pc::TextState::kInput;
  // Append leaves the file open for writing at its end.
  if (file.state == pc::TextState::kInOut) file.state = pc::TextState::kOutput;
  file.bufferPos = file.bufferEnd = 0;
  file.inOut = input ? SharedRead : SharedWrite;
  file.flush = input ? nullptr : SharedWrite;
  file.close = SharedClose;
  return 0;
}

uint8_t TextFileState(const pc::TextFile& file) {
  switch (file.state) {
    case pc::TextState::kClosed:
      return kTextStateClosed;
    case pc::TextState::kInput:
      return kTextStateInput;
    case pc::TextState::kOutput:
      return kTextStateOutput;
    case pc::TextState::kInOut:
      return kTextStateInOut;
    default:
      return kTextStateUnassigned;
  }
}
