// The painter and the screen dump against video memory: glyphs, colours,
// the cursor, clipping, and that a second paint sends only what changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "host/screen_dump.h"
#include "host/screen_painter.h"
#include "host/screen_snapshot.h"
#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/video.h"
#include "pc/core/machine.h"
#include "tests/host/vt_model.h"

namespace host {
namespace {

// PC colour number to the terminal's: blue is PC 1 and SGR 34, red PC 4 and SGR 31.
constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class ScreenTest : public ::testing::Test {
 protected:
  void Boot(pc::VideoAdapter video = pc::VideoAdapter::kVga) {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    config.video = video;
    pc::ResetMachine(config);
    pc::InstallBios();
  }
  void SetUp() override { Boot(); }

  static void Poke(int row, int column, uint8_t ch, uint8_t attr) {
    pc::WriteCell(0, row, column, ch, attr);
  }
  // Paints into the model and returns the bytes sent.
  std::string Paint(VtModel& model, TerminalSize size = {25, 80}) {
    std::string bytes = PaintScreen(painter, ReadScreen(), size);
    model.Feed(bytes);
    return bytes;
  }
  // The cell as a colour terminal should show it, blink enabled.
  static void ExpectCell(VtModel& model, int row, int column, uint8_t attr, char32_t glyph) {
    SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
    const VtCell& cell = model.At(row, column);
    EXPECT_EQ(cell.ch, glyph);
    EXPECT_EQ(cell.fg, (attr & 0x08 ? 90 : 30) + kTerminalColour[attr & 7]);
    EXPECT_EQ(cell.bg, 40 + kTerminalColour[(attr >> 4) & 7]);
    EXPECT_EQ(cell.blink, (attr & 0x80) != 0);
  }

  PainterState painter;
};

TEST_F(ScreenTest, FullPaintShowsEveryCellInGlyphAndColour) {
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) Poke(r, c, uint8_t(r * 80 + c), uint8_t(r * 11 + c));
  }
  struct Glyph {
    uint8_t byte;
    char32_t shows;
  };
  const Glyph glyphs[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x41, U'A'},
                          {0x7F, U'\u2302'}, {0xB0, U'\u2591'}, {0xC9, U'\u2554'},
                          {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'}};
  int column = 0;
  for (const Glyph& g : glyphs) Poke(24, column++ * 3, g.byte, 0x1E);

  VtModel model(25, 80);
  Paint(model);
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) {
      // Printable ASCII shows as itself; no other byte reaches the terminal raw.
      uint8_t byte = uint8_t(r * 80 + c);
      char32_t shown = model.At(r, c).ch;
      if (byte >= 0x20 && byte < 0x7F) {
        EXPECT_EQ(shown, char32_t(byte));
      } else if (byte != 0) {
        EXPECT_GE(shown, 0xA0u) << int(byte);
      }
      ExpectCell(model, r, c, uint8_t(r * 11 + c), shown);
    }
  }
  column = 0;
  for (const Glyph& g : glyphs) ExpectCell(model, 24, column++ * 3, 0x1E, g.shows);
  // Yellow on blue, as the SGR codes say it.
  EXPECT_EQ(SgrForAttribute(0x1E, false, true), "\x1b[0;93;44m");
  EXPECT_EQ(SgrForAttribute(0x8C, false, true), "\x1b[0;91;40;5m");
}

TEST_F(ScreenTest, LaterPaintsSendOnlyWhatChanged) {
  VtModel model(25, 80);
  Paint(model);
  EXPECT_EQ(Paint(model), "");

  Poke(3, 7, 0xDB, 0x4F);
  Poke(20, 79, 'x', 0x02);
  model.moves = model.glyphs = 0;
  Paint(model);
  EXPECT_EQ(model.glyphs, 2);
  EXPECT_LE(model.moves, 3);  // to each cell, and the cursor back
  ExpectCell(model, 3, 7, 0x4F, U'\u2588');
  ExpectCell(model, 20, 79, 0x02, U'x');
  ExpectCell(model, 3, 8, 0x07, U' ');
  EXPECT_EQ(Paint(model), "");

  // A run of neighbours is one positioning.
  for (int c = 10; c < 20; ++c) Poke(12, c, 'a', 0x07);
  model.moves = model.glyphs = 0;
  Paint(model);
  EXPECT_EQ(model.glyphs, 10);
  EXPECT_LE(model.moves, 2);
}

TEST_F(ScreenTest, CursorFollowsTheBios) {
  VtModel model(25, 80);
  pc::SetCursorPosition(0, 5, 10);
  pc::SetCursorType(0x0607);
  Paint(model);
  EXPECT_TRUE(model.cursorVisible);
  EXPECT_EQ(model.row, 5);
  EXPECT_EQ(model.column, 10);
  EXPECT_EQ(model.cursorStyle, 3);  // blinking underline

  pc::SetCursorType(0x0007);
  Paint(model);
  EXPECT_EQ(model.cursorStyle, 1);  // blinking block

  pc::SetCursorType(0x2000);  // start line bit 5: no cursor
  Paint(model);
  EXPECT_FALSE(model.cursorVisible);

  pc::SetCursorType(0x0607);
  pc::SetCursorPosition(0, 24, 79);
  Paint(model);
  EXPECT_TRUE(model.cursorVisible);
  EXPECT_EQ(model.row, 24);
  EXPECT_EQ(model.column, 79);
}

TEST_F(ScreenTest, SmallTerminalIsClippedAndSaysSo) {
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) Poke(r, c, uint8_t('A' + r), 0x07);
  }
  pc::SetCursorPosition(0, 15, 2);  // below what the terminal shows
  VtModel model(10, 40);
  Paint(model, {10, 40});
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 40; ++c) EXPECT_EQ(model.At(r, c).ch, char32_t('A' + r));
  }
  std::string notice;
  for (int c = 0; c < 40; ++c) notice += char(model.At(9, c).ch);
  EXPECT_NE(notice.find("80x25"), std::string::npos) << notice;
  EXPECT_TRUE(model.At(9, 0).reverse);
  EXPECT_FALSE(model.cursorVisible);

  // Grown to fit: painted afresh, no notice.
  VtModel big(30, 100);
  std::string bytes = Paint(big, {30, 100});
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(big.At(24, 0).ch, U'Y');
  EXPECT_EQ(big.At(25, 0).ch, U' ');
  EXPECT_TRUE(big.cursorVisible);
}

TEST_F(ScreenTest, BlinkBitIsBrightBackgroundWhenBlinkIsOff) {
  Poke(0, 0, 'b', 0xC7);
  VtModel model(25, 80);
  Paint(model);
  EXPECT_TRUE(model.At(0, 0).blink);
  EXPECT_EQ(model.At(0, 0).bg, 41);

  pc::SetBdaByte(pc::kBdaModeControl, pc::BdaByte(pc::kBdaModeControl) & ~0x20);
  Paint(model);
  EXPECT_FALSE(model.At(0, 0).blink);
  EXPECT_EQ(model.At(0, 0).bg, 101);
}

TEST_F(ScreenTest, MonochromeAttributes) {
  Boot(pc::VideoAdapter::kMda);
  ASSERT_EQ(pc::BdaByte(pc::kBdaVideoMode), 7);
  Poke(0, 0, 'u', 0x01);
  Poke(0, 1, 'r', 0x70);
  Poke(0, 2, 'i', 0x0F);
  Poke(0, 3, 'h', 0x00);
  VtModel model(25, 80);
  Paint(model);
  EXPECT_EQ(model.At(0, 0).ch, U'u');
  EXPECT_TRUE(model.At(0, 0).underline);
  EXPECT_EQ(model.At(0, 1).fg, 30);
  EXPECT_EQ(model.At(0, 1).bg, 47);
  EXPECT_EQ(model.At(0, 2).fg, 97);
  EXPECT_FALSE(model.At(0, 2).underline);
  EXPECT_EQ(model.At(0, 3).fg, 30);
  EXPECT_EQ(model.At(0, 3).bg, 40);
}

TEST_F(ScreenTest, DumpHoldsTextAndAttributesRowByRow) {
  const char text[] = "Hello \xC9\xCD\xBB";
  for (int i = 0; text[i]; ++i) Poke(2, i, uint8_t(text[i]), 0x1F);
  Poke(24, 79, 0x03, 0xCE);
  char folder[] = "/tmp/host_dump_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string path = std::string(folder) + "/screen.txt";
  SetScreenDumpPath(path);
  ASSERT_TRUE(WriteScreenDump());

  std::ifstream textFile(path), attrFile(path + ".attr");
  std::vector<std::string> lines, attrs;
  for (std::string line; std::getline(textFile, line);) lines.push_back(line);
  for (std::string line; std::getline(attrFile, line);) attrs.push_back(line);
  ASSERT_EQ(lines.size(), 25u);
  ASSERT_EQ(attrs.size(), 25u);
  EXPECT_EQ(lines[0], std::string(80, ' '));
  EXPECT_EQ(lines[2], "Hello \u2554\u2550\u2557" + std::string(71, ' '));
  EXPECT_EQ(lines[24], std::string(79, ' ') + "\u2665");
  EXPECT_EQ(attrs[0], [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += "07";
    return s;
  }());
  EXPECT_EQ(attrs[2].substr(0, 20), "1F1F1F1F1F1F1F1F1F07");
  EXPECT_EQ(attrs[24].substr(158), "CE");
  std::remove(path.c_str());
  std::remove((path + ".attr").c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace host
