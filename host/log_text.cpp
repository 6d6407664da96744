#include "host/log_text.h"

#include "host/cp437.h"

namespace host {

namespace {

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kBlankGlyphByte = 0xFF;  // its glyph is a no-break space
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kHighNibbleShift = 4;
constexpr uint8_t kNibbleMask = 0x0F;
// "YYYY-MM-DD HH:MM:SS" and its zero, with room for a year past 9999.
constexpr size_t kTimestampBytes = 32;

}  // namespace

std::string EscapeLogText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b >= kFirstPrintable && b <= kLastPrintable) {
      out += c;
    } else if (b > kDelete && b != kBlankGlyphByte) {
      out += Cp437GlyphUtf8(b);
    } else {
      out += "\\x";
      out += kHexDigits[b >> kHighNibbleShift];
      out += kHexDigits[b & kNibbleMask];
    }
  }
  return out;
}

std::string LogTimestamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[kTimestampBytes] = {};
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return "?";
  return text;
}

std::string FormatLogLine(std::time_t when, std::string_view tag, std::string_view text) {
  return LogTimestamp(when) + " " + EscapeLogText(tag) + ": " + EscapeLogText(text) + "\n";
}

}  // namespace host
