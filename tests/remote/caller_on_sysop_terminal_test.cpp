// A caller whose line is the door's own terminal, as behind an SSH or
// rlogin front end: a pty that is the door's controlling terminal and its
// standard input and output. The sysop's screen and keyboard are then not
// on that terminal: nothing is painted on it, and no key the caller types
// is a sysop key. Asked for there, the sysop's screen is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/remote/door_process.h"
#include "tests/remote/terminal_key_forms.h"
#include "tests/support/process_runner.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

const std::string kDoor = std::string(GLYPH_BUILD_DIR) + "/wall/glyphrack";
constexpr int kNode = 3;
constexpr int kMinutes = 30;
constexpr const char* kLastFrame =
    "============================================================================";
// Signs of the sysop's screen on a terminal: the switch to the alternate
// screen, and text only the status bar has.
constexpr const char* kAlternateScreen = "\x1b[?1049h";
constexpr const char* kStatusBarText = "the door kit of";
// What the caller is told when the sysop goes to DOS (Alt-J).
constexpr const char* kShellMessage = "SysOp has left the building...";

// The door in a child process on a pty of its own: its controlling
// terminal, standard input and output; standard error to a pipe.
struct PtyDoor {
  testsupport::Child child;
  int master = -1;
  int slave = -1;
  std::string slavePath;
  int errors = -1;  // the read end of the door's standard error

  PtyDoor() {
    winsize size{25, 80, 0, 0};
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, &size) != 0) return;
    slavePath = name;
    // As a front end leaves the caller's pty: raw, every key as it comes.
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    fcntl(master, F_SETFD, FD_CLOEXEC);
  }
  ~PtyDoor() {
    for (int fd : {master, slave, errors})
      if (fd >= 0) close(fd);
  }
  void Start(const NodeFolder& folder, const std::vector<std::string>& environment) {
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    child = testsupport::Start({.program = kDoor,
                                .args = {"-N" + std::to_string(kNode)},
                                .environment = environment,
                                .folder = folder.path,
                                .stdinFd = slave,
                                .stdoutFd = slave,
                                .stderrFd = pipeFds[1],
                                .controllingTerminalFd = slave});
    close(pipeFds[1]);
    errors = pipeFds[0];
    // Only the door holds the slave now, so its end is seen as the
    // caller's end.
    close(slave);
    slave = -1;
  }
  // The exit status; -1 when the door did not end within the time.
  int Wait(std::chrono::milliseconds limit = 30s) { return WaitForExit(child, limit); }
  std::string Errors() {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(errors, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
  }
};

std::vector<std::string> BaseSettings(const NodeFolder& folder) {
  return {"PCEXPRESS=" + folder.path.string(), "VPC_CLOCK=1996-12-21T12:00:00",
          "VPC_UART_PACING=off"};
}

// The caller's line on the door's own terminal, each way it can be named.
struct SharedLine {
  const char* name;
  std::string setting;
};
std::vector<SharedLine> SharedLines(const PtyDoor& pty) {
  return {
      {"stdio", "VPC_COM1=stdio"},
      {"tty: the door's pty", "VPC_COM1=tty:" + pty.slavePath},
      {"tty: the controlling terminal", "VPC_COM1=tty:/dev/tty"},
      {"fd: standard input", "VPC_COM1=fd:0,raw"},
  };
}

// Nothing of the sysop's screen reached the terminal.
void ExpectNoLocalScreen(const std::string& seen, const char* name) {
  EXPECT_EQ(seen.find(kAlternateScreen), std::string::npos) << name << ": the screen was taken";
  EXPECT_EQ(seen.find(kStatusBarText), std::string::npos) << name << ": the status bar was painted";
}

TEST(CallerOnSysopTerminal, NoScreenByDefaultAndNoKeyIsTheSysops) {
  for (size_t i = 0; i < 4; ++i) {
    NodeFolder folder;
    folder.WriteBbsFiles({kNode, "Sid Shell", kMinutes, false});
    PtyDoor pty;
    ASSERT_GE(pty.master, 0);
    SharedLine line = SharedLines(pty)[i];
    std::vector<std::string> env = BaseSettings(folder);
    env.push_back(line.setting);
    pty.Start(folder, env);
    CallerScreen caller(pty.master);
    ASSERT_TRUE(caller.WaitFor(kLastFrame) && caller.WaitFor(">")) << line.name << caller.seen();
    ASSERT_TRUE(SendEveryForm(caller)) << line.name << caller.seen();
    // The last form's Esc has ended the line; an Enter after it is none of
    // the door's.
    caller.Send("\r");
    EXPECT_EQ(pty.Wait(), 0) << line.name << pty.Errors();
    caller.WaitForClose(2s);
    EXPECT_EQ(minibbs::MinutesLeft(folder.path.string(), kNode), kMinutes)
        << line.name << ": a Shift-Up reached the sysop keys";
    EXPECT_EQ(caller.seen().find(kShellMessage), std::string::npos)
        << line.name << ": an Alt-J reached the sysop keys";
    ExpectNoLocalScreen(caller.seen(), line.name);
  }
}

TEST(CallerOnSysopTerminal, AskedForTheScreenThereIsRefused) {
  for (size_t i = 0; i < 4; ++i) {
    NodeFolder folder;
    folder.WriteBbsFiles({kNode, "Sid Shell", kMinutes, false});
    PtyDoor pty;
    ASSERT_GE(pty.master, 0);
    SharedLine line = SharedLines(pty)[i];
    std::vector<std::string> env = BaseSettings(folder);
    env.push_back(line.setting);
    env.push_back("VPC_SCREEN=tty");
    pty.Start(folder, env);
    EXPECT_EQ(pty.Wait(), 2) << line.name;
    std::string errors = pty.Errors();
    EXPECT_NE(errors.find("VPC_SCREEN: "), std::string::npos) << line.name << ": " << errors;
    EXPECT_NE(errors.find("VPC_COM1"), std::string::npos) << line.name << ": " << errors;
    CallerScreen caller(pty.master);
    caller.WaitForClose(1s);
    ExpectNoLocalScreen(caller.seen(), line.name);
  }
}

// The other way round: the caller on a pty of its own, the sysop at the
// door's terminal. The sysop's screen is there by default, and the
// sysop's Shift-Up gives the caller a minute.
TEST(CallerOnSysopTerminal, ACallerOnAnotherTerminalLeavesTheSysopTheirs) {
  NodeFolder folder;
  folder.WriteBbsFiles({kNode, "Sid Shell", kMinutes, false});
  int callerMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(callerMaster, 0);
  ASSERT_EQ(grantpt(callerMaster), 0);
  ASSERT_EQ(unlockpt(callerMaster), 0);
  PtyDoor pty;
  ASSERT_GE(pty.master, 0);
  std::vector<std::string> env = BaseSettings(folder);
  env.push_back("VPC_COM1=tty:" + std::string(ptsname(callerMaster)));
  env.push_back("TERM=xterm");
  pty.Start(folder, env);
  CallerScreen caller(callerMaster);
  CallerScreen sysop(pty.master);
  ASSERT_TRUE(caller.WaitFor(kLastFrame) && caller.WaitFor(">")) << caller.seen();
  ASSERT_TRUE(sysop.WaitFor(kStatusBarText)) << sysop.seen();
  EXPECT_NE(sysop.seen().find(kAlternateScreen), std::string::npos);
  ASSERT_TRUE(sysop.Send("\x1b[1;2A"));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(caller.Send("\r"));
  EXPECT_EQ(pty.Wait(), 0) << pty.Errors();
  EXPECT_EQ(minibbs::MinutesLeft(folder.path.string(), kNode), kMinutes + 1);
  ExpectNoLocalScreen(caller.seen(), "the caller's own pty");
  close(callerMaster);
}

}  // namespace
}  // namespace remotetest
