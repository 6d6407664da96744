// The prompt at the machine's keyboard: lines through the DOS line editor,
// the last one the template for the next.
#include "pc/core/interrupts.h"
#include "pc/dos/native_program.h"
#include "tests/command/command_fixture.h"

namespace commandtest {
namespace {

class KeyboardCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    pc::SetVector(0x29, pc::AllocateNativeStub([this](pc::Regs& r) { screen += char(r.al()); }));
    pc::SetVector(0x16, pc::AllocateNativeStub([this](pc::Regs& r) {
                    if (r.ah() == 0x00) {
                      ASSERT_LT(next, keys.size()) << "read past the typed keys";
                      r.ax = keys[next++];
                    } else if (r.ah() == 0x01) {
                      // As the BIOS: the next key in AX, left in the buffer.
                      bool waiting = next < keys.size() && !typedWhileRead;
                      r.set_zero(!waiting);
                      if (waiting) r.ax = keys[next];
                    }
                  }));
  }
  // Keys as int 16h gives them: the scan code high, the character low.
  std::vector<uint16_t> Typed(const std::string& text) {
    std::vector<uint16_t> k;
    for (char c : text) k.push_back(uint8_t(c));
    return k;
  }
  std::string RunAtKeyboard(const std::string& tail) {
    uint16_t psp = dostest::Dos(0x6200).bx;
    pc::PokeByte(psp, 0x80, uint8_t(tail.size()));
    pc::CopyToMemory(psp, 0x81, tail.data(), uint32_t(tail.size()));
    pc::PokeByte(psp, uint16_t(0x81 + tail.size()), 0x0D);
    exitCode = pc::command::CommandMain(psp);
    return screen;
  }
  std::string screen;
  std::vector<uint16_t> keys;
  size_t next = 0;
  // Each key comes only while something waits for one: a look at the
  // buffer finds it empty.
  bool typedWhileRead = false;
};

constexpr uint16_t kF3 = 0x3D00;
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEscape = 0x011B;
constexpr uint16_t kCtrlC = 0x2E03;
constexpr uint16_t kCtrlBreak = 0x0000;  // the word the BIOS stores for Ctrl-Break

TEST_F(KeyboardCommandTest, F3BringsBackTheLastLineAndEscDropsOne) {
  keys = Typed("ECHO hi");
  keys.push_back(kEnter);
  keys.push_back(kF3);
  keys.push_back(kEnter);
  for (uint16_t k : Typed("DIR")) keys.push_back(k);
  keys.push_back(kEscape);
  for (uint16_t k : Typed("EXIT")) keys.push_back(k);
  keys.push_back(kEnter);
  EXPECT_EQ(RunAtKeyboard(""),
            "D:\\>ECHO hi\r\nhi\r\n\r\n"
            "D:\\>ECHO hi\r\nhi\r\n\r\n"
            "D:\\>DIR\\\r\nEXIT\r\n");
  EXPECT_EQ(next, keys.size());
  EXPECT_EQ(exitCode, 0);
}

TEST_F(KeyboardCommandTest, DateAndTimeAskAtTheKeyboardAndEnterKeepsThem) {
  keys = Typed("DATE\r\rTIME\r\rDATE\r13-45-99\rEXIT\r");
  std::string shown = RunAtKeyboard("");
  EXPECT_NE(shown.find("D:\\>DATE\r\nCurrent date is Tue 12-22-2026\r\nEnter new date (mm-dd-yy): "
                       "\r\n\r\nD:\\>TIME"),
            std::string::npos)
      << shown;
  EXPECT_NE(
      shown.find("D:\\>TIME\r\nCurrent time is 12:00:00.00p\r\nEnter new time: \r\n\r\nD:\\>DATE"),
      std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Enter new date (mm-dd-yy): 13-45-99\r\nInvalid date\r\n"),
            std::string::npos)
      << shown;
  pc::Regs date = dostest::Dos(0x2A00);
  EXPECT_EQ(date.cx, 2026);
  EXPECT_EQ(date.dh(), 12);
  EXPECT_EQ(date.dl(), 22);
}

// A break waiting when the next batch line is due: PAUSE takes the first
// key, the break is next in the buffer.
struct BreakCase {
  const char* name;
  std::vector<uint16_t> keys;  // after PAUSE's key
  const char* shown;           // after PAUSE's line
};

TEST_F(KeyboardCommandTest, ABreakBetweenBatchLinesAsksWhetherToEndTheBatch) {
  drive->PutFile("GO.BAT", "@PAUSE\r\n@ECHO two\r\n@ECHO three\r\n");
  // CALLed: Y ends the caller too.
  drive->PutFile("OUTER.BAT", "@CALL GO\r\n@ECHO after\r\n");
  const BreakCase cases[] = {
      {"N goes on", {kCtrlC, 'N'}, "^C\r\nTerminate batch job (Y/N)? N\r\ntwo\r\nthree\r\n"},
      {"Y ends it", {kCtrlC, 'Y'}, "^C\r\nTerminate batch job (Y/N)? Y\r\n"},
      {"Ctrl-Break, y", {kCtrlBreak, 'y'}, "^C\r\nTerminate batch job (Y/N)? y\r\n"},
      {"other keys ask again",
       {kCtrlC, 'q', 'n'},
       "^C\r\nTerminate batch job (Y/N)? \r\nTerminate batch job (Y/N)? n\r\ntwo\r\nthree\r\n"},
  };
  for (const char* batch : {"GO", "OUTER"}) {
    for (const BreakCase& c : cases) {
      SCOPED_TRACE(std::string(batch) + ": " + c.name);
      screen.clear();
      next = 0;
      keys = {uint16_t('x')};
      keys.insert(keys.end(), c.keys.begin(), c.keys.end());
      std::string shown = RunAtKeyboard(std::string("/C ") + batch);
      std::string expected = std::string("Press any key to continue . . .\r\n") + c.shown;
      bool goesOn = std::string(c.shown).find("three") != std::string::npos;
      if (std::string(batch) == "OUTER" && goesOn) expected += "after\r\n";
      EXPECT_EQ(shown, expected);
      EXPECT_EQ(next, keys.size());
    }
  }
}

TEST_F(KeyboardCommandTest, CtrlCAtPauseAsksAtTheNextLine) {
  drive->PutFile("GO.BAT", "@PAUSE\r\n@ECHO two\r\n");
  keys = {kCtrlC, 'Y'};
  typedWhileRead = true;
  EXPECT_EQ(RunAtKeyboard("/C GO"),
            "Press any key to continue . . .^C\r\nTerminate batch job (Y/N)? Y\r\n");
}

// A program of the batch file's ended by Ctrl-C (DOS called int 23h while it
// ran): the break ends the program, not the interpreter, which then asks.
uint8_t BreakWhileRunning(uint16_t) {
  pc::Regs r;
  pc::CallInterrupt(0x23, r);
  return 0;
}

TEST_F(KeyboardCommandTest, AProgramEndedByCtrlCEndsAloneAndTheBatchAsks) {
  pc::ServeNativeProgram("BROKEN.COM", BreakWhileRunning);
  drive->PutFile("GO.BAT", "@BROKEN\r\n@ECHO two\r\n");
  keys = {'N'};
  EXPECT_EQ(RunAtKeyboard("/C GO"), "Terminate batch job (Y/N)? N\r\ntwo\r\n");
  EXPECT_EQ(exitCode, 0);
}

// The same under an interpreter that an interpreter started: the break
// ends the program, and each interpreter goes on.
TEST_F(KeyboardCommandTest, ABreakUnderANestedInterpreterEndsOnlyTheProgram) {
  pc::ServeNativeProgram("BROKEN.COM", BreakWhileRunning);
  drive->PutFile("GO.BAT", "@COMMAND /C BROKEN\r\n@ECHO two\r\n");
  EXPECT_EQ(RunAtKeyboard("/C GO"), "two\r\n");
  EXPECT_EQ(exitCode, 0);
}

// At the prompt a break drops what was typed; the interpreter stays, and a
// batch file started next runs without asking.
TEST_F(KeyboardCommandTest, CtrlCAtThePromptDropsTheLine) {
  drive->PutFile("GO.BAT", "@ECHO one\r\n@ECHO two\r\n");
  for (uint16_t breakKey : {kCtrlC, kCtrlBreak}) {
    SCOPED_TRACE(breakKey);
    screen.clear();
    next = 0;
    keys = Typed("DI");
    keys.push_back(breakKey);
    for (uint16_t k : Typed("GO\rEXIT\r")) keys.push_back(k);
    EXPECT_EQ(RunAtKeyboard(""), "D:\\>DI^C\r\nGO\r\none\r\ntwo\r\n\r\nD:\\>EXIT\r\n");
    EXPECT_EQ(next, keys.size());
    EXPECT_EQ(exitCode, 0);
  }
}

}  // namespace
}  // namespace commandtest
