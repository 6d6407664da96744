// "\e[...m": colours and renditions onto consoleAttr. The reverse flag is
// kept as a swap of the attribute's halves around each change, so colours
// set while reversed land on the other side.
#include "console/ansi_emulator.h"
#include "console/ansi_sequence.h"
#include "pc/crt/console.h"

namespace {

constexpr uint8_t kLightGreyOnBlack = 0x07;
constexpr uint8_t kBlackOnBlack = 0x00;
constexpr uint8_t kLowNibble = 0x0F;
constexpr uint8_t kHighNibble = 0xF0;
constexpr int kBackgroundShift = 4;

constexpr int kResetAll = 0;
constexpr int kBold = 1;
constexpr int kUnderline = 4;  // shown as high intensity
constexpr int kBlinkSlow = 5;
constexpr int kBlinkFast = 6;
constexpr int kReverse = 7;
constexpr int kConcealed = 8;
constexpr int kReverseOff = 27;
constexpr int kForegroundFirst = 30;
constexpr int kForegroundLast = 37;
constexpr int kBackgroundFirst = 40;
constexpr int kBackgroundLast = 47;

uint8_t SwapHalves(uint8_t attr) {
  return static_cast<uint8_t>((attr << kBackgroundShift) | (attr >> kBackgroundShift));
}

// ANSI colour n as a PC colour; the digit table is its own inverse.
uint8_t PcColour(int ansiColour) {
  return static_cast<uint8_t>(AnsiColourDigits[ansiColour] - '0');
}

void ApplyRendition(int v) {
  AnsiEmulator& e = ansiEmulator;
  uint8_t fg = pc::consoleAttr & kLowNibble;
  uint8_t bg = pc::consoleAttr & kHighNibble;
  if (v == kResetAll) {
    pc::consoleAttr = kLightGreyOnBlack;
    e.reverseVideo = e.boldOn = e.blinkOn = false;
  } else if (v == kBold || v == kUnderline) {
    e.boldOn = true;
  } else if (v == kBlinkSlow || v == kBlinkFast) {
    e.blinkOn = true;
  } else if (v == kReverse) {
    e.reverseVideo = true;
  } else if (v == kConcealed) {
    pc::consoleAttr = kBlackOnBlack;
  } else if (v == kReverseOff) {
    e.reverseVideo = false;
  } else if (v >= kForegroundFirst && v <= kForegroundLast) {
    pc::consoleAttr = bg | PcColour(v - kForegroundFirst);
  } else if (v >= kBackgroundFirst && v <= kBackgroundLast) {
    pc::consoleAttr =
        static_cast<uint8_t>(fg | (PcColour(v - kBackgroundFirst) << kBackgroundShift));
  }
}

}  // namespace

void SetRenditions() {
  AnsiEmulator& e = ansiEmulator;
  for (int i = 0; i < e.paramIndex; ++i) {
    if (e.reverseVideo) pc::consoleAttr = SwapHalves(pc::consoleAttr);
    ApplyRendition(e.paramValue[i]);
    if (e.reverseVideo) pc::consoleAttr = SwapHalves(pc::consoleAttr);
    if (e.boldOn) pc::consoleAttr |= kAttrIntensity;
    if (e.blinkOn) pc::consoleAttr |= kAttrBlink;
  }
}
