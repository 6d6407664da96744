// Parsing a file name into a file control block (29h): drive byte at 0, the
// name blank-padded in 1-8 and the extension in 9-11, "*" filling with "?".
#pragma once
#include <cstdint>
#include <string_view>

namespace pc {

// 29h AL flags.
constexpr uint8_t kFcbSkipLeadingSeparators = 0x01;
constexpr uint8_t kFcbKeepDrive = 0x02;
constexpr uint8_t kFcbKeepName = 0x04;
constexpr uint8_t kFcbKeepExtension = 0x08;
// 29h results.
constexpr uint8_t kFcbNoWildcards = 0x00;
constexpr uint8_t kFcbWildcards = 0x01;
constexpr uint8_t kFcbInvalidDrive = 0xFF;

// Parses text into the FCB at segment:offset; *used is the count of
// characters taken. Returns the 29h result.
uint8_t ParseNameIntoFcb(std::string_view text, uint8_t flags, uint16_t segment, uint16_t offset,
                         size_t* used);

}  // namespace pc
