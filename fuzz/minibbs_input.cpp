// minibbs's reader of what a telnet caller sends: every byte stream ends in
// a defined state, and the line editor never passes its limit.
#include <cstddef>
#include <cstdint>

#include "tools/minibbs/caller_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  minibbs::CallerInput input;
  minibbs::LineEditor line;
  line.maxLength = 30;
  for (size_t i = 0; i < size; ++i) {
    int c = minibbs::FeedCallerByte(input, data[i]);
    minibbs::EditLine(line, c);
    if (line.text.size() > line.maxLength) __builtin_trap();
    if (line.done) line = minibbs::LineEditor{};
  }
  return 0;
}
