// The video BIOS: text modes on the configured adapter, with video memory
// and the BIOS data area as the only record of the screen (the host paints
// from them). The console runtime uses these below int 10h.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint8_t kModeText40Grey = 0x00;
constexpr uint8_t kModeText40 = 0x01;
constexpr uint8_t kModeText80Grey = 0x02;
constexpr uint8_t kModeText80 = 0x03;
constexpr uint8_t kModeMonoText = 0x07;
constexpr uint8_t kModeNoClearBit = 0x80;

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kNormalAttr = 0x07;

constexpr uint16_t kCrtcColour = 0x3D4;
constexpr uint16_t kCrtcMono = 0x3B4;

// Installs the adapter of TheMachine().config.video in its start mode.
void InstallVideo();

// Mode set as int 10h 00h: false for a mode the adapter has not got.
bool SetVideoMode(uint8_t modeAndFlags);
// Loads a text font of the given character height (8, 14 or 16) on EGA and
// VGA, which sets the rows to the screen's scan lines over the height. False
// on an adapter without loadable fonts.
bool LoadTextFont(uint8_t charHeight);
bool IsEgaOrVga();

// The screen as the BIOS data area describes it.
uint8_t VideoMode();
int TextColumns();
int TextRows();
uint16_t TextSegment();
uint8_t ActivePage();
int PageCount();
// Byte offset of a page in video memory.
uint16_t PageOffset(uint8_t page);

// Cursor of a page, 0-based; the active page's also moves the hardware
// cursor (CRTC registers 0Eh/0Fh).
void SetCursorPosition(uint8_t page, uint8_t row, uint8_t column);
uint8_t CursorRowOf(uint8_t page);
uint8_t CursorColumnOf(uint8_t page);
void SetCursorType(uint16_t startEnd);

// Cells of a page, 0-based positions inside the screen.
uint16_t ReadCell(uint8_t page, int row, int column);
void WriteCell(uint8_t page, int row, int column, uint8_t ch, uint8_t attr);
void WriteCharOnly(uint8_t page, int row, int column, uint8_t ch);
// Scrolls the rectangle by lines (0 blanks it) with new rows in attr.
void ScrollUp(uint8_t page, int lines, uint8_t attr, int top, int left, int bottom, int right);
void ScrollDown(uint8_t page, int lines, uint8_t attr, int top, int left, int bottom, int right);

// Teletype output on the active page, as int 10h 0Eh: bell, backspace, CR
// and LF are obeyed; a scroll fills the new row with the attribute under the
// cursor.
void TeletypeChar(uint8_t ch);

// The BIOS's bell: a short tone.
constexpr uint32_t kBellHz = 896;
constexpr int64_t kBellNs = 250'000'000;

}  // namespace pc
