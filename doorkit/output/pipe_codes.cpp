// Pipe codes: "|" followed by a digit 0 to 5 and a digit 0 to 9.
#include <string>

#include "console/ansi_sequence.h"
#include "doorkit/output/code_scan.h"
#include "doorkit/output/colour_codes.h"
#include "doorkit/session.h"

namespace {

constexpr size_t kPipeCodeLength = 3;
constexpr int kBlinkingBase = 20;    // 20 to 35: blinking foregrounds 0 to 15
constexpr int kBackgroundBase = 40;  // 40 to 47: backgrounds 0 to 7
constexpr int kBbsColourBase = 50;   // 51 to 54: the BBS's colours 1 to 4
constexpr uint8_t kBlinkBit = 0x80;

std::string PipeSequence(int n) {
  if (n <= 15) return std::string(AnsiForeground(n).view()) + "m";
  if (n >= kBlinkingBase && n <= kBlinkingBase + 15) {
    return std::string(AnsiForeground((n - kBlinkingBase) | kBlinkBit).view()) + "m";
  }
  if (n >= kBackgroundBase && n <= kBackgroundBase + 7) {
    return std::string(AnsiBackground(n - kBackgroundBase).view()) + "m";
  }
  if (n >= kBbsColourBase + 1 && n <= kBbsColourBase + 4) {
    return std::string(BbsColour(n - kBbsColourBase).view());
  }
  return {};
}

std::optional<std::string> PipeReplacement(std::string_view code) {
  char tens = code[1], units = code[2];
  if (tens < '0' || tens > '5' || units < '0' || units > '9') return std::nullopt;
  if (!DoorSession.ansiEnabled) return std::string();
  return PipeSequence((tens - '0') * 10 + (units - '0'));
}

}  // namespace

void ExpandPipeCodes(PString& text) { ReplaceCodes(text, '|', kPipeCodeLength, PipeReplacement); }
