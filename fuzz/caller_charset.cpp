// Arbitrary bytes from a UTF-8 caller through the decoder. Beyond not
// crashing: the result must not depend on where the input is split, it
// never outgrows the input, every ASCII byte comes through, and what came
// out goes back out as UTF-8 that decodes to the same code page 437 text.
#include "host/caller_charset.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t cut = data[0] % size;
  ++data;
  --size;
  if (cut > size) cut = size;

  host::Utf8Decoder whole;
  std::string wholeText;
  host::DecodeUtf8ToCp437(whole, data, size, wholeText);

  host::Utf8Decoder split;
  std::string splitText;
  host::DecodeUtf8ToCp437(split, data, cut, splitText);
  host::DecodeUtf8ToCp437(split, data + cut, size - cut, splitText);
  if (wholeText != splitText) std::abort();
  if (wholeText.size() > size) std::abort();

  size_t ascii = 0, asciiOut = 0;
  for (size_t i = 0; i < size; ++i) ascii += data[i] < 0x80;
  for (char c : wholeText) asciiOut += uint8_t(c) < 0x80;
  // Each character 437 lacks adds a "?" of its own.
  if (asciiOut < ascii) std::abort();

  std::string utf8;
  host::AppendCp437AsUtf8(Bytes(wholeText), wholeText.size(), utf8);
  host::Utf8Decoder again;
  std::string back;
  host::DecodeUtf8ToCp437(again, Bytes(utf8), utf8.size(), back);
  if (back != wholeText) std::abort();
  return 0;
}
