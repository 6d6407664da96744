#include <algorithm>

#include "pc/runtime/error_numbers.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/text_steps.h"

namespace pc {

namespace {

bool IsOpen(const TextFile& file) {
  return file.state == TextState::kInput || file.state == TextState::kOutput ||
         file.state == TextState::kInOut;
}

// Writes out pending output and runs the close step; the file is closed
// afterwards whatever failed.
void CloseOpenFile(TextFile& file) {
  if (file.state == TextState::kOutput && file.bufferPos > 0) RunStep(file.inOut, file);
  RunStep(file.close, file);
  file.state = TextState::kClosed;
  file.handle = kNoHandle;
  file.bufferPos = file.bufferEnd = 0;
}

void OpenText(TextFile& file, TextState how) {
  if (IoErrorPending()) return;
  if (file.state == TextState::kUnassigned) {
    SetIoError(kErrorFileNotAssigned);
    return;
  }
  if (IsOpen(file)) {
    CloseOpenFile(file);
    if (IoErrorPending()) return;
  }
  file.state = how;
  file.bufferPos = file.bufferEnd = 0;
  if (!RunStep(file.open, file)) {
    file.state = TextState::kClosed;
    file.handle = kNoHandle;
  }
}

}  // namespace

bool RunStep(TextStep step, TextFile& file) {
  if (step == nullptr) return true;
  int error = step(file);
  SetIoError(error);
  return error == 0;
}

uint16_t BufferCapacity(const TextFile& file) {
  return std::clamp<uint16_t>(file.bufferSize, 1, kTextBufferBytes);
}

bool CanRead(TextFile& file) {
  if (IoErrorPending()) return false;
  if (file.state == TextState::kInput) return true;
  if (file.state == TextState::kUnassigned) {
    SetIoError(kErrorFileNotAssigned);
  } else if (file.state == TextState::kClosed) {
    SetIoError(kErrorFileNotOpen);
  } else {
    SetIoError(kErrorFileNotOpenForInput);
  }
  return false;
}

bool CanWrite(TextFile& file) {
  if (IoErrorPending()) return false;
  if (file.state == TextState::kOutput) return true;
  if (file.state == TextState::kUnassigned) {
    SetIoError(kErrorFileNotAssigned);
  } else if (file.state == TextState::kClosed) {
    SetIoError(kErrorFileNotOpen);
  } else {
    SetIoError(kErrorFileNotOpenForOutput);
  }
  return false;
}

void Assign(TextFile& file, std::string_view name) {
  file = TextFile{};
  file.state = TextState::kClosed;
  file.name = std::string(name.substr(0, kMaxFileNameChars));
  file.open = DiskOpenStep;
}

void Reset(TextFile& file) {
  OpenText(file, TextState::kInput);
  EndIo(__builtin_return_address(0));
}

void Rewrite(TextFile& file) {
  OpenText(file, TextState::kOutput);
  EndIo(__builtin_return_address(0));
}

void Append(TextFile& file) {
  OpenText(file, TextState::kInOut);
  EndIo(__builtin_return_address(0));
}

void Close(TextFile& file) {
  if (!IoErrorPending()) {
    if (file.state == TextState::kUnassigned) {
      SetIoError(kErrorFileNotAssigned);
    } else if (!IsOpen(file)) {
      SetIoError(kErrorFileNotOpen);
    } else {
      CloseOpenFile(file);
    }
  }
  EndIo(__builtin_return_address(0));
}

void Flush(TextFile& file) {
  if (!IoErrorPending()) {
    if (file.state == TextState::kOutput) {
      RunStep(file.inOut, file);
    } else if (file.state == TextState::kUnassigned) {
      SetIoError(kErrorFileNotAssigned);
    } else if (!IsOpen(file)) {
      SetIoError(kErrorFileNotOpen);
    }
  }
  EndIo(__builtin_return_address(0));
}

}  // namespace pc
