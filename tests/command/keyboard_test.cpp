// The prompt at the machine's keyboard: lines through the DOS line editor,
// the last one the template for the next.
#include "pc/core/interrupts.h"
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
                      r.set_zero(next >= keys.size());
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
};

constexpr uint16_t kF3 = 0x3D00;
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEscape = 0x011B;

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

}  // namespace
}  // namespace commandtest
