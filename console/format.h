// Number and text formatting for the door's screens, and the DOS date and
// time as text. Positions in the descriptions are 1-based, as the door's
// texts count them.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "base/pstring.h"

// Day names from 0 = Sunday, month names from 1 = January (entry 0 unused).
inline constexpr std::array<std::string_view, 7> DayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
inline constexpr std::array<std::string_view, 13> MonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

// 0 for an empty or malformed text: leading blanks, an optional sign and
// decimal digits, nothing after them. A value outside -32768..32767 is
// malformed too.
int16_t StrToInt(const PString& text);
// The decimal form right-aligned in width characters (blanks on the left);
// a narrower width gives the number alone.
PString IntToStr(int32_t value, uint8_t width);
// Exactly width characters: the text laid over width copies of fill, cut
// when longer.
PString PadRight(const PString& text, uint8_t width, char fill);
// Exactly width characters: the text centred on fill (an odd surplus puts
// the extra fill on the right), or its middle when longer than width.
PString CentreText(const PString& text, uint8_t width, char fill);
// The first n characters.
PString LeftText(const PString& text, uint8_t n);
// "a" to "z" in upper case; every other byte kept.
PString UpperCase(const PString& text);
// The decimal form with a "0" in front of a single digit.
PString TwoDigits(uint16_t n);

// The DOS time: "U" (either case) 12-hour with " a.m."/" p.m.", any other
// letter 24-hour; the hour has no leading zero.
PString TimeString(char style);
// The DOS date: "L" long ("Saturday December 21, 1996"), "M" ("Sat
// 1996-12-21"), "U" ("12/21/96"), any other letter "96-12-21".
PString DateString(char style);
