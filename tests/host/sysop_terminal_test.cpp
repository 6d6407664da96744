// The sysop's terminal bound to the machine, on a pseudo-terminal: bytes the
// terminal sends become keys in the BIOS buffer, video memory is painted on
// it at the idle point, the speaker rings its bell, and the end gives the
// terminal back as it was.
#include "host/sysop_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/poller.h"
#include "host/terminal.h"
#include "pc/bios/bios.h"
#include "pc/bios/speaker_ports.h"
#include "pc/bios/video.h"
#include "pc/core/interrupts.h"
#include "pc/core/io_bus.h"
#include "pc/core/machine.h"

namespace host {
namespace {

constexpr int64_t kMs = 1'000'000;

class SysopTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    pc::ResetMachine(config);
    pc::InstallBios();
    ClearPoller();
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ASSERT_TRUE(OpenSysopTerminal(slave, slave));
    AttachSysopTerminal(slave, SoundMode::kBell);
    PaintSysopTerminal();  // the first paint shows every cell
    Drain();
  }
  void TearDown() override {
    DetachSysopTerminal();
    RestoreSysopTerminal();
    ClearPoller();
    close(master);
    close(slave);
  }

  // What the program side wrote to the terminal since the last call.
  std::string Drain() {
    std::string out;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // The next key word from int 16h, or -1 when the buffer is empty.
  static int NextKey() {
    pc::DeliveryPoint();
    pc::Regs r;
    r.set_ah(0x01);
    pc::CallInterrupt(0x16, r);
    if (r.zero()) return -1;
    r.set_ah(0x00);
    pc::CallInterrupt(0x16, r);
    return r.ax;
  }

  int master = -1, slave = -1;
};

TEST_F(SysopTerminalTest, TypedBytesBecomeBiosKeys) {
  Type("\x1b[Ax\xc3\xa9");
  WaitForHostEvents(500 * kMs);
  EXPECT_EQ(NextKey(), 0x4800);  // Up
  EXPECT_EQ(NextKey(), 0x2D78);  // 'x'
  EXPECT_EQ(NextKey(), 0x0082);  // e acute, code page 437 82h
  EXPECT_EQ(NextKey(), -1);

  // Esc alone arrives once the terminal has been quiet for the pause.
  Type("\x1b");
  WaitForHostEvents(500 * kMs);
  EXPECT_EQ(NextKey(), -1);  // it may still begin a key's sequence
  int64_t start = HostNowNs();
  WaitForHostEvents(1000 * kMs);  // ends when the pause is over
  EXPECT_LT(HostNowNs() - start, 500 * kMs);
  EXPECT_EQ(NextKey(), 0x011B);
}

TEST_F(SysopTerminalTest, BurstSurvivesAProgramThatDropsTypeAhead) {
  // The door's key read throws away the BIOS type-ahead after every key; a
  // burst from the terminal (a paste, tmux send-keys) must still arrive whole.
  Type("Hello, wall");
  WaitForHostEvents(500 * kMs);
  std::string got;
  for (int key; (key = NextKey()) >= 0;) {
    got += char(key & 0xFF);
    // head := tail at 0040:001A, as the door does after each key
    pc::PokeWord(0x40, 0x1A, pc::PeekWord(0x40, 0x1C));
  }
  EXPECT_EQ(got, "Hello, wall");
}

TEST_F(SysopTerminalTest, BusyProgramStillTakesKeysAndIsPainted) {
  // No idle point at all: the program only passes delivery points.
  Type("\x03");
  pc::WriteCell(0, 0, 0, 'B', 0x07);
  std::this_thread::sleep_for(std::chrono::nanoseconds(kBusyPaintIntervalNs + 20 * kMs));
  pc::DeliveryPoint();
  EXPECT_NE(Drain().find('B'), std::string::npos);
  EXPECT_EQ(NextKey(), 0x0000);  // Ctrl-Break's word in the buffer
}

TEST_F(SysopTerminalTest, ScreenIsPaintedBeforeEachWait) {
  pc::WriteCell(0, 2, 3, 'Q', 0x4E);
  WaitForHostEvents(0);
  std::string painted = Drain();
  EXPECT_NE(painted.find("\x1b[3;4H\x1b[0;93;41mQ"), std::string::npos) << painted;
  WaitForHostEvents(0);
  EXPECT_EQ(Drain(), "");  // nothing changed, nothing sent
}

TEST_F(SysopTerminalTest, SpeakerRingsTheBellRateLimited) {
  pc::OutPort(pc::kPitControl, pc::kPitChannel2SquareWave);
  pc::OutPort(pc::kPitChannel2, 0x33);
  pc::OutPort(pc::kPitChannel2, 0x05);
  pc::OutPort(pc::kSystemControlB, pc::kPortBSpeakerBits);
  pc::OutPort(pc::kSystemControlB, 0);
  pc::OutPort(pc::kSystemControlB, pc::kPortBSpeakerBits);  // a second beep at once
  pc::OutPort(pc::kSystemControlB, 0);
  EXPECT_EQ(Drain(), "\a");
}

TEST_F(SysopTerminalTest, EndGivesTheTerminalBack) {
  struct termios raw;
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_FALSE(raw.c_lflag & ECHO);
  DetachSysopTerminal();
  RestoreSysopTerminal();
  std::string bytes = Drain();
  EXPECT_NE(bytes.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos);
  struct termios restored;
  ASSERT_EQ(tcgetattr(slave, &restored), 0);
  EXPECT_TRUE(restored.c_lflag & ICANON);
  EXPECT_TRUE(restored.c_lflag & ECHO);
  EXPECT_FALSE(SysopTerminalOpen());
}

}  // namespace
}  // namespace host
