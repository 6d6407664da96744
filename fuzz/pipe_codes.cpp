// Pipe codes in any text a caller may type: the expansion must stay within a
// text's 255 bytes and leave every byte that starts no code in place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "doorkit/output/colour_codes.h"
#include "doorkit/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  DoorSession.ansiEnabled = (data[0] & 1) != 0;
  PString text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  bool hadPipe = text.view().find('|') != std::string_view::npos;
  PString before = text;
  ExpandPipeCodes(text);
  if (text.size() > kPStringCapacity) std::abort();
  if (!hadPipe && !(text == before)) std::abort();
  return 0;
}
