// The painter's output on a reference terminal emulator (libvterm): after a
// full paint and after each of many rounds of random changes, every cell the
// terminal shows has the glyph and colours of video memory, and its cursor
// stands and shows as the BIOS says. A key typed in a field costs the
// terminal its glyph and nothing more.
#include <gtest/gtest.h>
#include <vterm.h>

#include <random>

#include "host/cp437.h"
#include "host/screen_painter.h"
#include "host/screen_snapshot.h"
#include "pc/bios/bios.h"
#include "pc/bios/video.h"
#include "pc/core/machine.h"

namespace host {
namespace {

constexpr int kRows = 25, kColumns = 80;
// PC colour number to the terminal's palette index (PC 1 blue is index 4).
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class ReferenceTerminal {
 public:
  ReferenceTerminal() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<ReferenceTerminal*>(user)->cursorVisible = value->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
    Feed("\x1b[?7l");  // line wrap off, as the terminal is set up
  }
  ~ReferenceTerminal() { vterm_free(vt_); }

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  VTermScreenCell Cell(int row, int column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  VTermPos Cursor() {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool cursorVisible = true;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

int PaletteIndex(const VTermColor& colour) {
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

void ExpectSameScreen(ReferenceTerminal& terminal) {
  ScreenSnapshot screen = ReadScreen();
  int mismatches = 0;
  for (int r = 0; r < kRows && mismatches < 5; ++r) {
    for (int c = 0; c < kColumns && mismatches < 5; ++c) {
      uint16_t cell = screen.cells[size_t(r * kColumns + c)];
      uint8_t attr = CellAttr(cell);
      VTermScreenCell shown = terminal.Cell(r, c);
      int fg = kTerminalColour[attr & 7] + (attr & 0x08 ? 8 : 0);
      int bg = kTerminalColour[(attr >> 4) & 7];
      bool ok = shown.chars[0] == Cp437Glyph(CellChar(cell)) && shown.width == 1 &&
                PaletteIndex(shown.fg) == fg && PaletteIndex(shown.bg) == bg &&
                bool(shown.attrs.blink) == bool(attr & 0x80);
      if (!ok) {
        ++mismatches;
        ADD_FAILURE() << "row " << r << " column " << c << ": byte " << int(CellChar(cell))
                      << " attr " << int(attr) << " shows U+" << std::hex << shown.chars[0]
                      << " fg " << std::dec << PaletteIndex(shown.fg) << " bg "
                      << PaletteIndex(shown.bg) << " blink " << shown.attrs.blink;
      }
    }
  }
  const ScreenGeometry& g = screen.geometry;
  EXPECT_EQ(terminal.cursorVisible, g.cursorVisible);
  if (g.cursorVisible) {
    EXPECT_EQ(terminal.Cursor().row, g.cursorRow);
    EXPECT_EQ(terminal.Cursor().col, g.cursorColumn);
  }
}

TEST(PainterOnReferenceTerminal, EveryRoundShowsVideoMemory) {
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  pc::ResetMachine(config);
  pc::InstallBios();
  std::mt19937 random(20261222);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) pc::WriteCell(0, r, c, uint8_t(random()), uint8_t(random()));
  }
  ReferenceTerminal terminal;
  PainterState painter;
  terminal.Feed(PaintScreen(painter, ReadScreen(), {kRows, kColumns}));
  ExpectSameScreen(terminal);

  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    int changes = int(random() % 20);
    for (int i = 0; i < changes; ++i) {
      pc::WriteCell(0, int(random() % kRows), int(random() % kColumns), uint8_t(random()),
                    uint8_t(random()));
    }
    pc::SetCursorPosition(0, uint8_t(random() % kRows), uint8_t(random() % kColumns));
    pc::SetCursorType(random() % 4 == 0 ? 0x2000 : 0x0607);
    terminal.Feed(PaintScreen(painter, ReadScreen(), {kRows, kColumns}));
    ExpectSameScreen(terminal);
    if (HasFailure()) break;
  }
}

void BootWithRandomScreen(std::mt19937& random) {
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  pc::ResetMachine(config);
  pc::InstallBios();
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) pc::WriteCell(0, r, c, uint8_t(random()), uint8_t(random()));
  }
}

// A line editor's field: 73 blanks in white on blue on row 13, the cursor
// at its left end.
constexpr int kFieldRow = 12, kFieldColumn = 4, kFieldWidth = 73;
constexpr uint8_t kFieldColour = 0x1F;

void DrawField() {
  for (int c = 0; c < kFieldWidth; ++c)
    pc::WriteCell(0, kFieldRow, kFieldColumn + c, ' ', kFieldColour);
  pc::SetCursorPosition(0, kFieldRow, kFieldColumn);
}

// A key echoed as the editor echoes it: the character under the cursor in
// the field's colour, the cursor one on.
void Echo(uint8_t ch) {
  uint8_t row = pc::CursorRowOf(0), column = pc::CursorColumnOf(0);
  pc::WriteCell(0, row, column, ch, kFieldColour);
  pc::SetCursorPosition(0, row, uint8_t(column + 1));
}

TEST(PainterOnReferenceTerminal, KeyTypedInAFieldSendsItsGlyphAlone) {
  std::mt19937 random(20270103);
  BootWithRandomScreen(random);
  DrawField();
  ReferenceTerminal terminal;
  PainterState painter;
  terminal.Feed(PaintScreen(painter, ReadScreen(), {kRows, kColumns}));
  Echo('>');  // the first key also sets the terminal's colour
  terminal.Feed(PaintScreen(painter, ReadScreen(), {kRows, kColumns}));
  ExpectSameScreen(terminal);

  struct Key {
    uint8_t ch;
    std::string sent;  // the glyph in UTF-8
  };
  const Key keys[] = {
      {'w', "w"},
      {0x82, "\xC3\xA9"},      // e acute, U+00E9
      {0xDB, "\xE2\x96\x88"},  // full block, U+2588
      {' ', " "},              // a blank on a blank: only the cursor moves
      {0xB0, "\xE2\x96\x91"},  // light shade, U+2591
  };
  for (const Key& key : keys) {
    SCOPED_TRACE(int(key.ch));
    Echo(key.ch);
    std::string sent = PaintScreen(painter, ReadScreen(), {kRows, kColumns});
    EXPECT_EQ(sent, key.sent);
    terminal.Feed(sent);
    ExpectSameScreen(terminal);
  }
}

TEST(PainterOnReferenceTerminal, TypingMixedWithOtherChangesShowsVideoMemory) {
  std::mt19937 random(20270104);
  BootWithRandomScreen(random);
  DrawField();
  ReferenceTerminal terminal;
  PainterState painter;
  terminal.Feed(PaintScreen(painter, ReadScreen(), {kRows, kColumns}));
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    int column = pc::CursorColumnOf(0);
    switch (random() % 6) {
      case 0:  // a cell elsewhere (the status bar's clock)
        pc::WriteCell(0, int(random() % kRows), int(random() % kColumns), uint8_t(random()),
                      uint8_t(random()));
        break;
      case 1:  // a backspace: the cell left of the cursor blanked, the cursor on it
        if (column > kFieldColumn) {
          pc::WriteCell(0, kFieldRow, column - 1, ' ', kFieldColour);
          pc::SetCursorPosition(0, kFieldRow, uint8_t(column - 1));
        }
        break;
      case 2:  // the cursor hidden or shown again
        pc::SetCursorType(random() % 2 ? 0x2000 : 0x0607);
        break;
      default:  // one to three keys typed between paints
        for (int n = int(random() % 3); n >= 0; --n) {
          if (pc::CursorColumnOf(0) >= kFieldColumn + kFieldWidth) DrawField();
          Echo(random() % 2 ? uint8_t('a' + random() % 26) : uint8_t(0x80 + random() % 0x80));
        }
        break;
    }
    terminal.Feed(PaintScreen(painter, ReadScreen(), {kRows, kColumns}));
    ExpectSameScreen(terminal);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace host
