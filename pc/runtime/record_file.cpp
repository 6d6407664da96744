#include "pc/runtime/record_file.h"

#include "pc/runtime/error_numbers.h"
#include "pc/runtime/file_mode.h"
#include "pc/runtime/io_result.h"
#include "pc/runtime/record_checks.h"

namespace pc {

namespace {

void CloseOpenFile(RecordFile& file) {
  SetIoError(DosCloseFile(file.handle));
  file.handle = kNoHandle;
  file.state = RecordState::kClosed;
}

// The checks every open makes; true when the open may go ahead.
bool PrepareOpen(RecordFile& file, uint32_t recordSize) {
  if (IoErrorPending()) return false;
  if (file.state == RecordState::kUnassigned) {
    SetIoError(kErrorFileNotAssigned);
    return false;
  }
  if (file.state == RecordState::kOpen) {
    CloseOpenFile(file);
    if (IoErrorPending()) return false;
  }
  if (recordSize == 0) {
    SetIoError(kErrorInvalidFileAccessCode);
    return false;
  }
  file.recordSize = recordSize;
  file.lastTransferBytes = 0;
  return true;
}

int CreateShared(RecordFile& file) {
  int error = DosCreateFile(file.name, kNormalAttributes, &file.handle);
  if (error != 0 || (fileMode & kSharingBits) == 0) return error;
  // Creating opens in compatibility mode; the sharing mode needs an open.
  DosCloseFile(file.handle);
  return DosOpenFile(file.name, OpenModeWithAccess(kAccessReadWrite), &file.handle);
}

void FinishOpen(RecordFile& file, int error) {
  if (error != 0) {
    file.handle = kNoHandle;
    SetIoError(error);
    return;
  }
  file.state = RecordState::kOpen;
}

}  // namespace

bool CanUse(RecordFile& file) {
  if (IoErrorPending()) return false;
  if (file.state == RecordState::kOpen) return true;
  SetIoError(file.state == RecordState::kUnassigned ? kErrorFileNotAssigned : kErrorFileNotOpen);
  return false;
}

void Assign(RecordFile& file, std::string_view name) {
  file = RecordFile{};
  file.state = RecordState::kClosed;
  file.name = std::string(name.substr(0, kMaxFileNameChars));
}

void Reset(RecordFile& file, uint32_t recordSize) {
  if (PrepareOpen(file, recordSize))
    FinishOpen(file, DosOpenFile(file.name, fileMode, &file.handle));
  EndIo(__builtin_return_address(0));
}

void Rewrite(RecordFile& file, uint32_t recordSize) {
  if (PrepareOpen(file, recordSize)) FinishOpen(file, CreateShared(file));
  EndIo(__builtin_return_address(0));
}

void Close(RecordFile& file) {
  if (CanUse(file)) CloseOpenFile(file);
  EndIo(__builtin_return_address(0));
}

void Seek(RecordFile& file, uint32_t record) {
  if (CanUse(file)) {
    SetIoError(
        DosSeekFile(file.handle, kSeekFromStart, int32_t(record * file.recordSize), nullptr));
  }
  EndIo(__builtin_return_address(0));
}

uint32_t FilePos(RecordFile& file) {
  uint32_t position = 0;
  if (CanUse(file)) SetIoError(DosSeekFile(file.handle, kSeekFromCurrent, 0, &position));
  EndIo(__builtin_return_address(0));
  return position / file.recordSize;
}

uint32_t FileSize(RecordFile& file) {
  uint32_t size = 0;
  if (CanUse(file)) {
    uint32_t position = 0;
    int error = DosSeekFile(file.handle, kSeekFromCurrent, 0, &position);
    if (error == 0) error = DosSeekFile(file.handle, kSeekFromEnd, 0, &size);
    if (error == 0) error = DosSeekFile(file.handle, kSeekFromStart, int32_t(position), nullptr);
    SetIoError(error);
  }
  EndIo(__builtin_return_address(0));
  return size / file.recordSize;
}

bool Eof(RecordFile& file) {
  bool atEnd = true;
  if (CanUse(file)) {
    uint32_t position = 0;
    uint32_t size = 0;
    int error = DosSeekFile(file.handle, kSeekFromCurrent, 0, &position);
    if (error == 0) error = DosSeekFile(file.handle, kSeekFromEnd, 0, &size);
    if (error == 0) error = DosSeekFile(file.handle, kSeekFromStart, int32_t(position), nullptr);
    SetIoError(error);
    atEnd = error != 0 || position >= size;
  }
  EndIo(__builtin_return_address(0));
  return atEnd;
}

void Truncate(RecordFile& file) {
  if (CanUse(file)) {
    uint32_t none = 0;
    uint8_t nothing = 0;
    SetIoError(DosWriteFile(file.handle, &nothing, 0, &none));
  }
  EndIo(__builtin_return_address(0));
}

}  // namespace pc
