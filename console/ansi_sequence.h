// The colour part of an ANSI select-graphic-rendition sequence for a PC text
// attribute. Callers append the final "m" themselves.
#pragma once
#include <cstdint>
#include <string_view>

#include "base/pstring.h"

// PC text attribute: bits 0-2 foreground, bit 3 high intensity, bits 4-6
// background, bit 7 blink.
constexpr uint8_t kAttrForegroundMask = 0x07;
constexpr uint8_t kAttrIntensity = 0x08;
constexpr uint8_t kAttrBackgroundMask = 0x70;
constexpr uint8_t kAttrBlink = 0x80;

// Entry n is the ANSI colour digit of PC colour n (PC blue 1 is ANSI 4, PC
// red 4 is ANSI 1, ...). The permutation is its own inverse.
inline constexpr std::string_view AnsiColourDigits = "04261537";

// "\e[", then "5;" for blink or else "0;", "1;" for high intensity, "3" and
// the colour digit. Attributes 0-15 and 128-143; the background bits are
// not looked at.
PString AnsiForeground(uint8_t attribute);
// "\e[4" and the colour digit of PC colour 0-7.
PString AnsiBackground(uint8_t colour);
