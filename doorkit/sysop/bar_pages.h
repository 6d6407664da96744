// The nine pages of the status bar: two rows each, built from the drop
// record and the session when the page is shown, and the marks drawn over
// the "[ ]" boxes of pages 1 and 2.
#pragma once
#include <cstdint>

#include "base/pstring.h"

struct BarPageLines {
  PString line1;
  PString line2;
};

// The two rows of page 1 to 9; empty rows for any other number.
BarPageLines BuildBarPage(uint8_t page);
// The diamonds of the flags set, over the page's boxes.
void DrawBarMarks(uint8_t page);

// The kit's credit line, the second row of page 9.
extern const char* const kKitCreditLine;

// Where the marks go and their colours (the background is the bar's).
constexpr char kBarMarkGlyph = '\x04';
constexpr uint8_t kVipMarkColumn = 78;
constexpr uint8_t kVipMarkRow = 1;
constexpr uint8_t kChatMarkColumn = 78;
constexpr uint8_t kChatMarkRow = 2;
constexpr uint8_t kKillMarkColumn = 62;
constexpr uint8_t kKillMarkRow = 2;
constexpr uint8_t kVipMarkColour = 0x8A;    // blinking light green
constexpr uint8_t kAlertMarkColour = 0x8C;  // blinking light red
// Page 2's values the sysop keys change.
constexpr uint8_t kLevelFieldColumn = 7;
constexpr uint8_t kLevelFieldRow = 1;
constexpr uint8_t kMinutesFieldColumn = 7;
constexpr uint8_t kMinutesFieldRow = 2;
constexpr uint8_t kLevelFieldWidth = 3;
constexpr uint8_t kMinutesFieldWidth = 3;
