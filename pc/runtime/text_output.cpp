#include "pc/runtime/io_result.h"
#include "pc/runtime/text_steps.h"

namespace pc {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool PutText(TextFile& file, std::string_view text) {
  uint16_t capacity = BufferCapacity(file);
  for (char ch : text) {
    file.buffer[file.bufferPos++] = uint8_t(ch);
    if (file.bufferPos >= capacity) {
      bool written = RunStep(file.inOut, file);
      // A step that took nothing must not let the buffer overflow.
      if (file.bufferPos >= capacity) file.bufferPos = 0;
      if (!written) return false;
    }
  }
  return true;
}

void WriteOut(TextFile& file, std::string_view text, std::string_view end) {
  if (!CanWrite(file)) return;
  if (PutText(file, text) && PutText(file, end)) RunStep(file.flush, file);
}

}  // namespace

void WriteText(TextFile& file, std::string_view text) {
  WriteOut(file, text, {});
  EndIo(__builtin_return_address(0));
}

void WriteLine(TextFile& file, std::string_view text) {
  WriteOut(file, text, kLineEnd);
  EndIo(__builtin_return_address(0));
}

}  // namespace pc
