// "@X" codes in any text a caller may type: the expansion must stay within a
// text's 255 bytes, and with ANSI off it may only remove bytes.
#include "doorkit/output/colour_codes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doorkit/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  DoorSession.ansiEnabled = (data[0] & 1) != 0;
  PString text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  size_t before = text.size();
  ExpandColourCodes(text);
  if (text.size() > kPStringCapacity) std::abort();
  if (!DoorSession.ansiEnabled && text.size() > before) std::abort();
  return 0;
}
