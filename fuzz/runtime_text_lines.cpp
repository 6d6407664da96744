// Text-file reading on arbitrary file contents: lines of any length, every
// kind of line end, Ctrl-Z anywhere, served in buffers of varying size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/runtime/files.h"

namespace {

std::string_view g_content;
size_t g_served = 0;
size_t g_pieceBytes = 1;

int ServePiece(pc::TextFile& file) {
  size_t count = std::min({g_pieceBytes, g_content.size() - g_served, file.buffer.size()});
  std::copy_n(g_content.data() + g_served, count, file.buffer.begin());
  g_served += count;
  file.bufferPos = 0;
  file.bufferEnd = uint16_t(count);
  return 0;
}
int CloseNothing(pc::TextFile&) { return 0; }
int OpenContent(pc::TextFile& file) {
  file.inOut = ServePiece;
  file.close = CloseNothing;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  g_pieceBytes = size_t(data[0] % pc::kTextBufferBytes) + 1;
  size_t keep = data[1];
  g_content = std::string_view(reinterpret_cast<const char*>(data + 2), size - 2);
  g_served = 0;
  pc::ioChecks = false;
  pc::TextFile file;
  pc::Assign(file, "FUZZ");
  file.open = OpenContent;
  pc::Reset(file);
  // Each line takes at least one byte, so there are no more lines than bytes.
  size_t lines = 0;
  while (!pc::Eof(file)) {
    std::string line = pc::ReadLine(file, keep);
    if (line.size() > keep || ++lines > g_content.size()) __builtin_trap();
  }
  pc::Close(file);
  if (pc::IoResult() != 0) __builtin_trap();
  return 0;
}
