// The key script: parsing, and typing it into the buffer as the program waits.
#include "pc/bios/key_script.h"

#include <gtest/gtest.h>

#include <vector>

#include "bios_fixture.h"

namespace pc {
namespace {

std::vector<KeyScriptStep> Parse(std::string_view text) {
  std::vector<KeyScriptStep> steps;
  std::string error = ParseKeyScript(text, steps);
  EXPECT_EQ(error, "") << text;
  return steps;
}

struct StrokeCase {
  const char* script;
  uint8_t ascii, scan, flags;
  bool ctrlBreak;
};

TEST(KeyScriptParse, EachItemGivesItsStroke) {
  const StrokeCase cases[] = {
      {"a", 'a', 0x1E, 0, false},
      {"{Enter}", 0x0D, 0x1C, 0, false},
      {"{enter}", 0x0D, 0x1C, 0, false},
      {"{Esc}", 0x1B, 0x01, 0, false},
      {"{Bksp}", 0x08, 0x0E, 0, false},
      {"{Tab}", 0x09, 0x0F, 0, false},
      {"{Up}", 0x00, 0x48, 0, false},
      {"{Shift-Up}", 0x00, 0x48, 0x02, false},
      {"{PgDn}", 0x00, 0x51, 0, false},
      {"{Del}", 0x00, 0x53, 0, false},
      {"{F1}", 0x00, 0x3B, 0, false},
      {"{F12}", 0x00, 0x86, 0, false},
      {"{Shift-F1}", 0x00, 0x54, 0x02, false},
      {"{Ctrl-Left}", 0x00, 0x73, 0x04, false},
      {"{Alt-F1}", 0x00, 0x68, 0x08, false},
      {"{Alt-C}", 0x00, 0x2E, 0x08, false},
      {"{Ctrl-A}", 0x01, 0x1E, 0x04, false},
      {"{Shift-Alt-x}", 0x00, 0x2D, 0x0A, false},
      {"{{", '{', 0x1A, 0, false},
      {"}", '}', 0x1B, 0, false},
      {"{Ctrl-Break}", 0x00, 0x00, 0x04, true},
  };
  for (const StrokeCase& c : cases) {
    std::vector<KeyScriptStep> steps = Parse(c.script);
    ASSERT_EQ(steps.size(), 1u) << c.script;
    EXPECT_FALSE(steps[0].isWait);
    EXPECT_EQ(steps[0].stroke, (KeyStroke{c.ascii, c.scan, c.flags, c.ctrlBreak})) << c.script;
  }
}

TEST(KeyScriptParse, TextNamesAndPausesInOrder) {
  std::vector<KeyScriptStep> steps = Parse("hi{Enter}{Wait:1.5}x{Wait:2}{{y");
  ASSERT_EQ(steps.size(), 8u);
  EXPECT_EQ(steps[0].stroke.ascii, 'h');
  EXPECT_EQ(steps[1].stroke.ascii, 'i');
  EXPECT_EQ(steps[2].stroke.ascii, 0x0D);
  EXPECT_TRUE(steps[3].isWait);
  EXPECT_EQ(steps[3].waitNs, 1'500'000'000);
  EXPECT_EQ(steps[4].stroke.ascii, 'x');
  EXPECT_EQ(steps[5].waitNs, 2 * kNsPerSecond);
  EXPECT_EQ(steps[6].stroke.ascii, '{');
  EXPECT_EQ(steps[7].stroke.ascii, 'y');
}

TEST(KeyScriptParse, MalformedScriptsAreRejectedWithTheirPlace) {
  struct Bad {
    const char* script;
    const char* error;
  };
  const Bad cases[] = {
      {"ab{Foo}", "key script: unknown key name {Foo} at position 3"},
      {"{Enter", "key script: unclosed brace at position 1"},
      {"x{Up{Down}", "key script: unclosed brace at position 2"},
      {"{Wait:}", "key script: bad pause {Wait:} at position 1"},
      {"{Wait:1.2.3}", "key script: bad pause {Wait:1.2.3} at position 1"},
      {"{Wait:-1}", "key script: bad pause {Wait:-1} at position 1"},
      {"{Wait:99999999}", "key script: bad pause {Wait:99999999} at position 1"},
      {"{Wait:86400.5}", "key script: bad pause {Wait:86400.5} at position 1"},
      {"{}", "key script: unknown key name {} at position 1"},
      {"{Shift-Break}", "key script: unknown key name {Shift-Break} at position 1"},
  };
  for (const Bad& b : cases) {
    std::vector<KeyScriptStep> steps;
    EXPECT_EQ(ParseKeyScript(b.script, steps), b.error);
    EXPECT_TRUE(steps.empty());
  }
}

class KeyScriptTest : public BiosTest {
 protected:
  static int Peek() {
    Regs r = Int(0x16, 0x0100);
    return r.zero() ? -1 : r.ax;
  }
  static uint16_t Read() { return Int(0x16, 0x0000).ax; }
};

TEST_F(KeyScriptTest, OneKeyPerWaitOnAnEmptyBuffer) {
  Boot(VideoAdapter::kVga, "ab{Shift-Up}");
  EXPECT_EQ(KeyScriptError(), "");
  EXPECT_EQ(*MemoryAt(Linear(0x40, 0x1C)), 0x1E);  // nothing typed before the program waits
  EXPECT_EQ(Peek(), 0x1E61);
  EXPECT_EQ(Peek(), 0x1E61);  // still one key
  EXPECT_EQ(Read(), 0x1E61);
  EXPECT_EQ(Read(), 0x3062);
  EXPECT_EQ(Read(), 0x4800);
  EXPECT_EQ(Bda(0x17) & 0x03, 0x02);  // typed with shift
  EXPECT_EQ(Peek(), -1);              // the script is done; the keyboard goes on
  QueueKeyStroke(StrokeForChar('z', 0));
  DeliveryPoint();
  EXPECT_EQ(Read(), 0x2C7A);
}

TEST_F(KeyScriptTest, PauseRunsOnTheMachineClockFromTheFirstWaitAfterTheKeyBefore) {
  Boot(VideoAdapter::kVga, "a{Wait:1.5}b");
  EXPECT_EQ(Read(), 0x1E61);
  AdvanceClockNs(kNsPerSecond);  // the program is busy: the pause has not begun
  int64_t waitStart = MachineNowNs();
  EXPECT_EQ(Peek(), -1);
  EXPECT_EQ(Read(), 0x3062);  // idles until the pause is over
  EXPECT_GE(MachineNowNs(), waitStart + 1'500'000'000);
  EXPECT_LT(MachineNowNs(), waitStart + 1'500'000'000 + kMaxIdleNs);
}

TEST_F(KeyScriptTest, IdlePointFeedsTheScript) {
  Boot(VideoAdapter::kVga, "q");
  MachineIdle();
  EXPECT_EQ(BdaW(0x1E), 0x1071);
}

TEST_F(KeyScriptTest, MalformedScriptTypesNothingAndSaysWhy) {
  Boot(VideoAdapter::kVga, "ab{Nope}");
  EXPECT_EQ(KeyScriptError(), "key script: unknown key name {Nope} at position 3");
  EXPECT_EQ(Peek(), -1);
}

TEST_F(KeyScriptTest, CtrlBreakInTheScriptGoesThroughInt1B) {
  Boot(VideoAdapter::kVga, "{Ctrl-Break}");
  int calls = 0;
  SetVector(0x1B, AllocateNativeStub([&calls](Regs&) { ++calls; }));
  EXPECT_EQ(Read(), 0x0000);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Bda(0x71) & 0x80, 0x80);
}

}  // namespace
}  // namespace pc
