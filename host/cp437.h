// Code page 437, the PC's character set: the glyph each byte shows in text
// mode, as Unicode, and the way back for typed characters.
#pragma once
#include <cstdint>
#include <string_view>

namespace host {

// The Unicode code point of a byte's glyph. 00h shows as a blank, the
// control range 01h-1Fh and 7Fh as the PC's pictures (a smiley, card suits,
// arrows, a house).
char32_t Cp437Glyph(uint8_t byte);
// The glyph in UTF-8 (one to three bytes).
std::string_view Cp437GlyphUtf8(uint8_t byte);
// The byte 80h-FFh whose glyph is this code point; false for characters
// code page 437 does not have (ASCII is not looked up here: it is itself).
bool Cp437FromUnicode(char32_t codePoint, uint8_t& byte);

}  // namespace host
