#include <algorithm>

#include "pc/runtime/io_result.h"
#include "pc/runtime/text_steps.h"

namespace pc {

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr int kNoByte = -1;

// The next byte, refilling the buffer when it is used up; kNoByte at the end
// of the data or on a failed refill (whose error is kept).
int PeekByte(TextFile& file) {
  if (file.bufferPos >= file.bufferEnd) {
    file.bufferPos = file.bufferEnd = 0;
    if (!RunStep(file.inOut, file)) return kNoByte;
    file.bufferEnd = std::min(file.bufferEnd, BufferCapacity(file));
    if (file.bufferPos >= file.bufferEnd) return kNoByte;
  }
  return file.buffer[file.bufferPos];
}

// The next byte of the text, Ctrl-Z ending it like the end of the data.
int PeekText(TextFile& file) {
  int next = PeekByte(file);
  return next == kCtrlZ ? kNoByte : next;
}

}  // namespace

std::string ReadLine(TextFile& file, size_t keepChars) {
  std::string line;
  if (CanRead(file)) {
    for (int next = PeekText(file); next != kNoByte; next = PeekText(file)) {
      ++file.bufferPos;
      if (next == kCarriageReturn) {
        if (PeekText(file) == kLineFeed) ++file.bufferPos;
        break;
      }
      if (next == kLineFeed) break;
      if (line.size() < keepChars) line.push_back(char(next));
    }
  }
  EndIo(__builtin_return_address(0));
  return line;
}

uint8_t ReadChar(TextFile& file) {
  int next = kNoByte;
  if (CanRead(file)) {
    next = PeekText(file);
    if (next != kNoByte) ++file.bufferPos;
  }
  EndIo(__builtin_return_address(0));
  return next == kNoByte ? kCtrlZ : uint8_t(next);
}

bool Eof(TextFile& file) {
  bool atEnd = true;
  if (CanRead(file)) atEnd = PeekText(file) == kNoByte;
  EndIo(__builtin_return_address(0));
  return atEnd;
}

}  // namespace pc
