// Keystrokes as the keyboard interrupt translates them.
#include "pc/bios/keys.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

struct KeyCase {
  PcKey key;
  uint8_t modifiers;
  uint8_t ascii, scan;
};

TEST(KeyStrokes, SpecialKeysWithModifiersGiveTheBiosWords) {
  const KeyCase cases[] = {
      {PcKey::kF1, 0, 0x00, 0x3B},          {PcKey::kF1, kModShift, 0x00, 0x54},
      {PcKey::kF1, kModCtrl, 0x00, 0x5E},   {PcKey::kF1, kModAlt, 0x00, 0x68},
      {PcKey::kF10, 0, 0x00, 0x44},         {PcKey::kF10, kModAlt, 0x00, 0x71},
      {PcKey::kF11, 0, 0x00, 0x85},         {PcKey::kF12, 0, 0x00, 0x86},
      {PcKey::kF12, kModShift, 0x00, 0x88}, {PcKey::kF12, kModAlt, 0x00, 0x8C},
      {PcKey::kLeft, kModCtrl, 0x00, 0x73}, {PcKey::kRight, kModCtrl, 0x00, 0x74},
      {PcKey::kUp, 0, 0x00, 0x48},          {PcKey::kUp, kModShift, 0x00, 0x48},
      {PcKey::kHome, 0, 0x00, 0x47},        {PcKey::kEnd, kModShift, 0x00, 0x4F},
      {PcKey::kPgUp, 0, 0x00, 0x49},        {PcKey::kPgDn, kModShift, 0x00, 0x51},
      {PcKey::kIns, kModShift, 0x00, 0x52}, {PcKey::kDel, 0, 0x00, 0x53},
      {PcKey::kDown, 0, 0x00, 0x50},        {PcKey::kEnter, 0, 0x0D, 0x1C},
      {PcKey::kEsc, 0, 0x1B, 0x01},         {PcKey::kBackspace, 0, 0x08, 0x0E},
      {PcKey::kTab, 0, 0x09, 0x0F},         {PcKey::kTab, kModShift, 0x00, 0x0F},
      {PcKey::kEnd, kModCtrl, 0x00, 0x75},  {PcKey::kF1, kModAlt | kModShift, 0x00, 0x68},
  };
  for (const KeyCase& c : cases) {
    KeyStroke s = StrokeForKey(c.key, c.modifiers);
    EXPECT_EQ(s.ascii, c.ascii) << int(c.key) << " mods " << int(c.modifiers);
    EXPECT_EQ(s.scan, c.scan) << int(c.key) << " mods " << int(c.modifiers);
    EXPECT_FALSE(s.ctrlBreak);
  }
}

TEST(KeyStrokes, ModifiersShowAsShiftFlags) {
  EXPECT_EQ(StrokeForKey(PcKey::kUp, kModShift).shiftFlags, kShiftFlagLeftShift);
  EXPECT_EQ(StrokeForKey(PcKey::kUp, 0).shiftFlags, 0);
  EXPECT_EQ(StrokeForChar('c', kModAlt | kModCtrl).shiftFlags, kShiftFlagAlt | kShiftFlagCtrl);
}

struct CharCase {
  uint8_t ch;
  uint8_t modifiers;
  uint8_t ascii, scan;
};

TEST(KeyStrokes, CharactersGiveTheirKeysScanCode) {
  const CharCase cases[] = {
      {'a', 0, 'a', 0x1E},         {'A', 0, 'A', 0x1E},         {'a', kModShift, 'A', 0x1E},
      {'a', kModCtrl, 0x01, 0x1E}, {'c', kModAlt, 0x00, 0x2E},  {'C', kModAlt, 0x00, 0x2E},
      {'1', 0, '1', 0x02},         {'!', 0, '!', 0x02},         {'1', kModAlt, 0x00, 0x78},
      {'0', kModAlt, 0x00, 0x81},  {' ', 0, ' ', 0x39},         {'/', 0, '/', 0x35},
      {0x0D, 0, 0x0D, 0x1C},       {0x1B, 0, 0x1B, 0x01},       {0x08, 0, 0x08, 0x0E},
      {0x01, 0, 0x01, 0x1E},       {0x1A, 0, 0x1A, 0x2C},       {'[', kModCtrl, 0x1B, 0x1A},
      {0x84, 0, 0x84, 0x00},       {'z', 0, 'z', 0x2C},         {'m', 0, 'm', 0x32},
      {'~', 0, '~', 0x29},         {'=', kModAlt, 0x00, 0x83},  {'q', kModAlt, 0x00, 0x10},
      {0x0D, kModAlt, 0x00, 0x1C}, {0x09, kModAlt, 0x00, 0xA5}, {0x01, kModAlt, 0x00, 0x1E},
  };
  for (const CharCase& c : cases) {
    KeyStroke s = StrokeForChar(c.ch, c.modifiers);
    EXPECT_EQ(s.ascii, c.ascii) << "char " << int(c.ch) << " mods " << int(c.modifiers);
    EXPECT_EQ(s.scan, c.scan) << "char " << int(c.ch) << " mods " << int(c.modifiers);
  }
}

TEST(KeyStrokes, CtrlBreakIsMarked) {
  KeyStroke s = CtrlBreakStroke();
  EXPECT_TRUE(s.ctrlBreak);
  EXPECT_EQ(s.shiftFlags, kShiftFlagCtrl);
}

}  // namespace
}  // namespace pc
