#include "host/caller_charset.h"

#include "host/cp437.h"

namespace host {

namespace {

constexpr uint8_t kFirstNonAscii = 0x80;
constexpr uint8_t kContinuationMask = 0xC0;
constexpr uint8_t kContinuation = 0x80;
constexpr uint8_t kContinuationBits = 0x3F;
constexpr int kBitsPerContinuation = 6;
constexpr char32_t kLastUnicode = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char kMissingCharacter = '?';

// The lead bytes of the three longer forms, with the bits they carry and
// the least code point each form may hold. C0h, C1h and F5h-FFh lead
// nothing valid.
struct LeadForm {
  uint8_t first;
  uint8_t last;
  uint8_t payloadMask;
  uint8_t continuations;
  char32_t minimum;
};
constexpr LeadForm kLeadForms[] = {
    {0xC2, 0xDF, 0x1F, 1, 0x80},
    {0xE0, 0xEF, 0x0F, 2, 0x800},
    {0xF0, 0xF4, 0x07, 3, 0x10000},
};

void Emit(char32_t codePoint, std::string& out) {
  if (codePoint > kLastUnicode || (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate))
    return;  // not a character at all: broken, dropped
  uint8_t byte = 0;
  out.push_back(Cp437FromUnicode(codePoint, byte) ? char(byte) : kMissingCharacter);
}

void Begin(Utf8Decoder& d, uint8_t byte, std::string& out) {
  if (byte < kFirstNonAscii) {
    out.push_back(char(byte));
    return;
  }
  for (const LeadForm& form : kLeadForms) {
    if (byte < form.first || byte > form.last) continue;
    d.codePoint = byte & form.payloadMask;
    d.remaining = form.continuations;
    d.minimum = form.minimum;
    return;
  }
  // A stray continuation byte or one that leads nothing: dropped.
}

}  // namespace

void AppendCp437AsUtf8(const uint8_t* in, size_t size, std::string& out) {
  for (size_t i = 0; i < size; ++i) {
    if (in[i] < kFirstNonAscii)
      out.push_back(char(in[i]));
    else
      out += Cp437GlyphUtf8(in[i]);
  }
}

void DecodeUtf8ToCp437(Utf8Decoder& d, const uint8_t* in, size_t size, std::string& out) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t byte = in[i];
    if (d.remaining == 0) {
      Begin(d, byte, out);
      continue;
    }
    if ((byte & kContinuationMask) != kContinuation) {
      // Cut short: what came of the character is dropped, the byte starts
      // afresh.
      d.remaining = 0;
      Begin(d, byte, out);
      continue;
    }
    d.codePoint = (d.codePoint << kBitsPerContinuation) | (byte & kContinuationBits);
    if (--d.remaining == 0 && d.codePoint >= d.minimum) Emit(d.codePoint, out);
  }
}

}  // namespace host
