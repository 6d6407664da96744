/*
 * Checks the small BIOS helpers for cursor, shift keys and speaker by reading or poking the BIOS
 * data area and by comparing the emulated speaker's log. The machine is reset before each test and
 * runs on a manual clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/bios_screen.h"
#include "console/speaker.h"
#include "pc/bios/bios.h"
#include "pc/bios/speaker.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"

namespace {

constexpr uint16_t kCursorColumnPage0 = 0x0050;
constexpr uint16_t kCursorRowPage0 = 0x0051;
constexpr uint16_t kCursorType = 0x0060;  // end line, then start line
constexpr uint16_t kShiftFlags = 0x0017;
constexpr int64_t kNsPerMs = 1'000'000;

class BiosHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    pc::ResetMachine(config);
    pc::InstallBios();
    // This global survives a machine reset, so it is set by hand to keep tests independent.
    savedCursorShape = 'U';
  }
  static uint16_t CursorType() { return pc::PeekWord(pc::kBiosDataSegment, kCursorType); }
};

TEST_F(BiosHelpersTest, GotoXYUsesWholeScreenPositions) {
  BiosGotoXY(1, 1);
  EXPECT_EQ(pc::PeekByte(pc::kBiosDataSegment, kCursorColumnPage0), 0);
  EXPECT_EQ(pc::PeekByte(pc::kBiosDataSegment, kCursorRowPage0), 0);
  // The helper counts from 1 and the BIOS from 0, so 80,25 is stored as 79,24.
  BiosGotoXY(80, 25);
  EXPECT_EQ(pc::PeekByte(pc::kBiosDataSegment, kCursorColumnPage0), 79);
  EXPECT_EQ(pc::PeekByte(pc::kBiosDataSegment, kCursorRowPage0), 24);
}

TEST_F(BiosHelpersTest, CursorShapes) {
  struct Case {
    char letter;
    uint16_t startEnd;
  };
  for (Case c : {Case{'B', 0x0007}, Case{'h', 0x0407}, Case{'U', 0x0607}, Case{'n', 0x2000}}) {
    SetCursorShape(c.letter);
    EXPECT_EQ(CursorType(), c.startEnd) << c.letter;
  }
  EXPECT_EQ(savedCursorShape, 'U') << "hiding is not remembered";
}

TEST_F(BiosHelpersTest, UnknownShapeChangesNothing) {
  SetCursorShape('H');
  // The unknown letter must leave both the hardware shape and the remembered letter at H.
  SetCursorShape('x');
  EXPECT_EQ(CursorType(), 0x0407);
  EXPECT_EQ(savedCursorShape, 'H');
}

TEST_F(BiosHelpersTest, RestoreBringsBackTheShapeBeforeHiding) {
  HideCursor();
  RestoreCursor();
  EXPECT_EQ(CursorType(), 0x0607) << "the underline when nothing was set";
  SetCursorShape('b');
  HideCursor();
  EXPECT_EQ(CursorType(), 0x2000);
  RestoreCursor();
  EXPECT_EQ(CursorType(), 0x0007);
}

TEST_F(BiosHelpersTest, ShiftKeyDownSeesEitherShiftOnly) {
  struct Case {
    uint8_t flags;
    bool down;
  };
  // Bits 0x01 and 0x02 are the two Shift keys; 0xFC sets all the others.
  for (Case c : {Case{0x00, false}, Case{0x01, true}, Case{0x02, true}, Case{0x03, true},
                 Case{0x04, false}, Case{0x08, false}, Case{0xFC, false}}) {
    pc::PokeByte(pc::kBiosDataSegment, kShiftFlags, c.flags);
    EXPECT_EQ(ShiftKeyDown(), c.down) << int(c.flags);
  }
}

struct Tone {
  int64_t afterMs;
  uint32_t hz;
  bool on;
  bool operator==(const Tone&) const = default;
};

std::vector<Tone> TonesSince(size_t first, int64_t startNs) {
  std::vector<Tone> tones;
  const auto& log = pc::ToneLog();
  for (size_t i = first; i < log.size(); ++i) {
    // Times are relative to the start and cut to whole milliseconds.
    tones.push_back({(log[i].atNs - startNs) / kNsPerMs, log[i].hz, log[i].on});
  }
  return tones;
}

// GoogleTest finds this by its name and argument type and uses it to print tones in failures.
void PrintTo(const Tone& t, std::ostream* os) {
  *os << t.afterMs << "ms " << t.hz << "Hz " << (t.on ? "on" : "off");
}

TEST_F(BiosHelpersTest, BeepIsTwoTonesThenSilence) {
  size_t first = pc::ToneLog().size();
  int64_t start = pc::MachineNowNs();
  LocalBeep();
  // The first tone lasts 150 ms and the second 100 ms. The change of pitch logs no "off" between
  // them, and the final "off" repeats the last frequency.
  std::vector<Tone> expected = {{0, 400, true}, {150, 300, true}, {250, 300, false}};
  EXPECT_EQ(TonesSince(first, start), expected);
}

TEST_F(BiosHelpersTest, ClickIsAShortTone) {
  size_t first = pc::ToneLog().size();
  int64_t start = pc::MachineNowNs();
  Click();
  std::vector<Tone> expected = {{0, 200, true}, {5, 200, false}};
  EXPECT_EQ(TonesSince(first, start), expected);
}

}  // namespace
