// "@X" codes: "@", "X" or "x", a digit, then a hexadecimal digit. The two
// digits name a PC attribute: background (or blink for 8, the BBS's colours
// for 9) and foreground.
#include <string>

#include "base/text_helpers.h"
#include "console/ansi_sequence.h"
#include "doorkit/output/code_scan.h"
#include "doorkit/output/colour_codes.h"
#include "doorkit/session.h"

namespace {

constexpr size_t kColourCodeLength = 4;

constexpr int kBrightWhite = 0xF;
constexpr int kBlinkRow = 8;

bool IsHexDigitAnyCase(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The value of an upper-case hexadecimal digit; -1 for anything else, which
// (a lower-case letter) forms a code that selects nothing.
int UpperHexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Fg(int colour) { return std::string(1, AnsiColourDigits[colour]); }

std::string AttributeSequence(int high, int low) {
  if (high == 0) {
    if (low <= 7) return "\x1b[0m\x1b[0;3" + Fg(low) + "m";
    return "\x1b[0m\x1b[1;3" + Fg(low - 8) + "m";
  }
  if (high <= 7) {
    std::string background = ";4" + Fg(high) + "m";
    if (low <= 7) return "\x1b[0;3" + Fg(low) + background;
    if (low < kBrightWhite) return "\x1b[1;3" + Fg(low - 8) + background;
    return "\x1b[0;1;4" + Fg(high) + "m";
  }
  if (high == kBlinkRow) {
    // 9 to F blink the normal-intensity colours of 1 to 7, as the codes
    // always have; 8 alone is dark grey.
    if (low == 8) return "\x1b[1;30m\x1b[5m";
    return "\x1b[0;3" + Fg(low <= 7 ? low : low - 8) + "m\x1b[5m";
  }
  // high is 9: a reset, the BBS's four colours, or nothing.
  if (low == 0) return "\x1b[00m";
  if (low <= 4) return std::string(BbsColour(low).view());
  return {};
}

std::optional<std::string> ColourReplacement(std::string_view code) {
  if ((code[1] != 'X' && code[1] != 'x') || !IsDigit(code[2]) || !IsHexDigitAnyCase(code[3])) {
    return std::nullopt;
  }
  if (!DoorSession.ansiEnabled) return std::string();
  int low = UpperHexValue(code[3]);
  if (low < 0) return std::string();
  return AttributeSequence(code[2] - '0', low);
}

}  // namespace

void ExpandColourCodes(PString& text) {
  ReplaceCodes(text, '@', kColourCodeLength, ColourReplacement);
}
