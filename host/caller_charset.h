// The character set of a caller's terminal. The machine speaks code page
// 437; a caller whose terminal speaks UTF-8 gets each byte 80h-FFh as the
// UTF-8 of its glyph, and what such a caller types comes back as code page
// 437, so that every file the door writes holds code page 437 whoever wrote
// it.
//
// On the way out the bytes 00h-7Fh pass as they are: the controls 00h-1Fh
// and 7Fh stay controls (not the PC's pictures of them), and so every
// escape sequence, made of such bytes only, reaches the terminal unchanged.
// On the way in ASCII passes, a character code page 437 has becomes its
// byte, any other character becomes "?", and a broken sequence (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a
// code point past 10FFFFh) is dropped. The decoder stops and resumes at any
// byte: a character may be split across reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

enum class CallerCharset : uint8_t { kCp437, kUtf8 };

struct Utf8Decoder {
  char32_t codePoint = 0;
  uint8_t remaining = 0;  // continuation bytes still to come
  char32_t minimum = 0;   // the least code point of this length (else overlong)
};

// The machine's bytes as a UTF-8 terminal shows them, appended to `out`.
void AppendCp437AsUtf8(const uint8_t* in, size_t size, std::string& out);
// A UTF-8 caller's bytes in code page 437, appended to `out`.
void DecodeUtf8ToCp437(Utf8Decoder& d, const uint8_t* in, size_t size, std::string& out);

}  // namespace host
