// The text-file steps over DOS handles.
#include <algorithm>

#include "pc/runtime/dos_file_calls.h"
#include "pc/runtime/error_numbers.h"
#include "pc/runtime/file_mode.h"
#include "pc/runtime/text_steps.h"

namespace pc {

namespace {

int DiskRead(TextFile& file) {
  uint32_t got = 0;
  int error = DosReadFile(file.handle, file.buffer.data(), BufferCapacity(file), &got);
  file.bufferPos = 0;
  file.bufferEnd = uint16_t(got);
  return error;
}

int DiskWrite(TextFile& file) {
  uint32_t wanted = file.bufferPos;
  uint32_t put = 0;
  file.bufferPos = 0;
  if (wanted == 0) return 0;
  int error = DosWriteFile(file.handle, file.buffer.data(), wanted, &put);
  if (error != 0) return error;
  return put < wanted ? kErrorDiskWrite : 0;
}

int DiskClose(TextFile& file) { return DosCloseFile(file.handle); }

// Puts the file position at the end of the text: on the first Ctrl-Z of the
// last block, which is cut off, or else at the end of the file.
int SeekToTextEnd(TextFile& file) {
  uint32_t size = 0;
  int error = DosSeekFile(file.handle, kSeekFromEnd, 0, &size);
  if (error != 0) return error;
  uint32_t blockStart = size - std::min<uint32_t>(size, kTextBufferBytes);
  error = DosSeekFile(file.handle, kSeekFromStart, int32_t(blockStart), nullptr);
  if (error != 0) return error;
  uint32_t got = 0;
  error = DosReadFile(file.handle, file.buffer.data(), kTextBufferBytes, &got);
  if (error != 0) return error;
  const uint8_t* begin = file.buffer.data();
  const uint8_t* end = begin + got;
  const uint8_t* ctrlZ = std::find(begin, end, kCtrlZ);
  if (ctrlZ == end) return DosSeekFile(file.handle, kSeekFromEnd, 0, nullptr);
  error = DosSeekFile(file.handle, kSeekFromStart, int32_t(blockStart + uint32_t(ctrlZ - begin)),
                      nullptr);
  if (error != 0) return error;
  uint32_t none = 0;
  return DosWriteFile(file.handle, file.buffer.data(), 0, &none);
}

}  // namespace

int DiskOpenStep(TextFile& file) {
  int error = 0;
  switch (file.state) {
    case TextState::kInput:
      error = DosOpenFile(file.name, OpenModeWithAccess(kAccessRead), &file.handle);
      break;
    case TextState::kOutput:
      error = DosCreateFile(file.name, kNormalAttributes, &file.handle);
      break;
    case TextState::kInOut:
      // Read/write: the end of the text is looked for before writing.
      error = DosOpenFile(file.name, OpenModeWithAccess(kAccessReadWrite), &file.handle);
      if (error == 0) error = SeekToTextEnd(file);
      if (error != 0 && file.handle != kNoHandle) DosCloseFile(file.handle);
      file.state = TextState::kOutput;
      break;
    default:
      return kErrorFileNotAssigned;
  }
  file.bufferPos = file.bufferEnd = 0;
  file.inOut = file.state == TextState::kInput ? DiskRead : DiskWrite;
  file.flush = nullptr;
  file.close = DiskClose;
  return error;
}

}  // namespace pc
