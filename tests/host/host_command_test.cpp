// LINUX.COM's main run in a machine whose standard handles are set up as
// the command interpreter would leave them: redirected to files on a host
// folder drive, or on CON (the machine's keyboard and screen). The host
// command is a real /bin/sh child.
#include "host/host_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/drive_host_folder.h"
#include "host/screen_snapshot.h"
#include "pc/bios/bios.h"
#include "pc/bios/keys.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/dos/dos.h"
#include "pc/dos/memory_drive.h"
#include "pc/dos/native_program.h"
#include "tests/support/files.h"

namespace host {
namespace {

using testsupport::ReadFile;
using testsupport::ScratchFolder;

constexpr uint8_t kDriveC = 2, kDriveE = 4;
constexpr uint16_t kNameOffset = 0x0200;  // in the program's own block, past the PSP

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : "";
}

class HostCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    config.drives[kDriveC] = MakeHostFolderDrive(folder.path.string());
    config.drives[kDriveE] = std::make_shared<pc::MemoryDrive>();
    config.workingDirectory = folder.path.string();
    pc::ResetMachine(config);
    pc::InstallBios();
    pc::InstallDos();
    pc::LoadProgram({"C:\\PROBE.EXE"}, {"DOSONLY=1"});
  }

  // The tail at PSP:80h as DOS lays it out: length, text, CR.
  void PutTail(const std::string& text) {
    uint16_t psp = pc::CurrentPsp();
    pc::PokeByte(psp, 0x80, uint8_t(text.size()));
    pc::CopyToMemory(psp, 0x81, text.data(), uint32_t(text.size()));
    pc::PokeByte(psp, uint16_t(0x81 + text.size()), 0x0D);
  }

  pc::Regs Dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, const std::string& name = "") {
    uint16_t psp = pc::CurrentPsp();
    pc::CopyToMemory(psp, kNameOffset, name.c_str(), uint32_t(name.size() + 1));
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.ds = psp;
    r.dx = kNameOffset;
    pc::MsDos(r);
    return r;
  }

  // The standard handle made a copy of a file's handle (46h), as ">" and
  // "<" leave it.
  void Redirect(uint16_t standard, const std::string& dosName, bool create) {
    pc::Regs open = create ? Dos(0x3C00, 0, 0, dosName) : Dos(0x3D02, 0, 0, dosName);
    ASSERT_FALSE(open.carry()) << dosName;
    ASSERT_FALSE(Dos(0x4600, open.ax, standard).carry());
    Dos(0x3E00, open.ax);
  }

  uint8_t Run(const std::string& tail) {
    PutTail(tail);
    return HostCommandMain(pc::CurrentPsp());
  }

  std::string Host(const std::string& name) { return ReadFile(folder / name); }

  // The characters of each row of the machine's screen.
  std::vector<std::string> ScreenRows() {
    ScreenSnapshot screen = ReadScreen();
    std::vector<std::string> rows;
    for (int row = 0; row < screen.geometry.rows; ++row) {
      std::string text;
      for (int column = 0; column < screen.geometry.columns; ++column)
        text += char(CellChar(ScreenCellAt(screen.geometry, row, column)));
      rows.push_back(text);
    }
    return rows;
  }

  ScratchFolder folder{"hostcmd_"};
};

// Started as a command interpreter starts it: Z:\LINUX.COM by 4B00h with
// the tail in the parameter block, the output redirected by 46h; 4Dh gives
// the exit status.
TEST_F(HostCommandTest, StartedByExecOnZ) {
  pc::ServeNativeProgram(kHostCommandDosName, HostCommandMain);
  uint16_t psp = pc::CurrentPsp();
  pc::Regs shrink;
  shrink.ax = 0x4A00;
  shrink.es = psp;
  shrink.bx = 0x1000;
  pc::MsDos(shrink);
  ASSERT_FALSE(shrink.carry());
  Redirect(1, "C:\\X.TXT", true);
  constexpr uint16_t kParams = 0x0300, kTail = 0x0340;
  const std::string tail = " echo hi; exit 3";
  pc::PokeByte(psp, kTail, uint8_t(tail.size()));
  pc::CopyToMemory(psp, kTail + 1, tail.data(), uint32_t(tail.size()));
  pc::PokeByte(psp, uint16_t(kTail + 1 + tail.size()), 0x0D);
  pc::PokeWord(psp, kParams, 0);
  pc::PokeFarPtr(psp, kParams + 2, {psp, kTail});
  pc::PokeFarPtr(psp, kParams + 6, {psp, 0x5C});
  pc::PokeFarPtr(psp, kParams + 10, {psp, 0x6C});
  pc::CopyToMemory(psp, kNameOffset, "Z:\\LINUX.COM", 13);
  pc::Regs exec;
  exec.ax = 0x4B00;
  exec.ds = exec.es = psp;
  exec.dx = kNameOffset;
  exec.bx = kParams;
  pc::MsDos(exec);
  ASSERT_FALSE(exec.carry()) << exec.ax;
  EXPECT_EQ(Dos(0x4D00).al(), 3);
  EXPECT_EQ(Host("X.TXT"), "hi\n");
}

TEST_F(HostCommandTest, OutputRedirectedToAFileLandsInIt) {
  Redirect(1, "C:\\X.TXT", true);
  EXPECT_EQ(Run(" echo hi"), 0);
  EXPECT_EQ(Host("X.TXT"), "hi\n");
}

TEST_F(HostCommandTest, InputRedirectedFromAFileIsTheCommandsInput) {
  std::ofstream(folder / "IN.TXT", std::ios::binary) << "pear\napple\n";
  Redirect(0, "C:\\IN.TXT", false);
  Redirect(1, "C:\\OUT.TXT", true);
  EXPECT_EQ(Run(" sort"), 0);
  EXPECT_EQ(Host("OUT.TXT"), "apple\npear\n");
}

TEST_F(HostCommandTest, ExitStatusIsTheReturnCode) {
  struct Case {
    const char* tail;
    int returnCode;
  } cases[] = {
      {" exit 0", 0},
      {" exit 3", 3},
      {" exit 200", 200},
      {" kill -TERM $$", 255},  // ended by a signal
      {" no_such_program_here 2>/dev/null", 127},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.tail), c.returnCode) << c.tail;
}

// On CON the output is on the machine's screen, each line feed a new line
// from the left margin.
TEST_F(HostCommandTest, OutputOnConIsOnTheScreen) {
  EXPECT_EQ(Run(" printf 'first\\nsecond\\n'"), 0);
  std::vector<std::string> rows = ScreenRows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 6), "first ");
  EXPECT_EQ(rows[1].substr(0, 7), "second ");
}

// The program's UTF-8 on the screen in code page 437 ("\xC3\xA9" is 82h),
// also when a character comes in two writes.
TEST_F(HostCommandTest, Utf8OutputIsShownInCodePage437) {
  EXPECT_EQ(Run(" printf 'caf\\303\\251 \\303'; sleep 0.1; printf '\\251'"), 0);
  EXPECT_EQ(ScreenRows()[0].substr(0, 7), "caf\x82 \x82 ");
}

// Standard error goes to handle 2 (CON) while standard output is in a file.
TEST_F(HostCommandTest, ErrorsGoToHandleTwo) {
  Redirect(1, "C:\\OUT.TXT", true);
  EXPECT_EQ(Run(" echo out; echo err >&2"), 0);
  EXPECT_EQ(Host("OUT.TXT"), "out\n");
  EXPECT_EQ(ScreenRows()[0].substr(0, 4), "err ");
}

// The keyboard on CON: a line goes to the command at Enter (echoed), Ctrl-Z
// ends the input.
TEST_F(HostCommandTest, KeysOnConAreTheCommandsInput) {
  Redirect(1, "C:\\OUT.TXT", true);
  for (char c : std::string("ab\bc\r")) pc::QueueKeyStroke({uint8_t(c), 0});
  pc::QueueKeyStroke({0x1A, 0x2C});  // Ctrl-Z
  EXPECT_EQ(Run(" cat"), 0);
  EXPECT_EQ(Host("OUT.TXT"), "ac\n");
  EXPECT_EQ(ScreenRows()[0].substr(0, 3), "ac ");
}

// Ctrl-C and the break key on CON interrupt the command, which a signal
// then ended (255; its own end would be 0).
TEST_F(HostCommandTest, CtrlCAndBreakInterruptTheCommand) {
  pc::KeyStroke ctrlC{0x03, 0x2E, pc::kShiftFlagCtrl};
  pc::KeyStroke ctrlBreak{0, 0, pc::kShiftFlagCtrl, true};
  for (const pc::KeyStroke& key : {ctrlC, ctrlBreak}) {
    pc::QueueKeyStroke(key);
    EXPECT_EQ(Run(" sleep 60"), 255) << int(key.ctrlBreak);
  }
}

// LINUX alone: an interactive shell, its commands typed on CON.
TEST_F(HostCommandTest, AnEmptyTailIsAnInteractiveShell) {
  Redirect(1, "C:\\OUT.TXT", true);
  // Within the fifteen keys the BIOS buffer holds.
  for (char c : std::string("echo t;exit 4\r")) pc::QueueKeyStroke({uint8_t(c), 0});
  EXPECT_EQ(Run("  "), 4);
  EXPECT_EQ(Host("OUT.TXT"), "t\n");
}

TEST_F(HostCommandTest, WorksInTheHostFolderOfTheCurrentDirectory) {
  std::filesystem::create_directory(folder / "SUB");
  ASSERT_FALSE(Dos(0x3B00, 0, 0, "C:\\SUB").carry());
  Redirect(1, "C:\\OUT.TXT", true);
  EXPECT_EQ(Run(" pwd -P"), 0);
  EXPECT_EQ(Host("OUT.TXT"), RealPath(folder / "SUB") + "\n");
}

// A drive that is no host folder: the door's own working folder.
TEST_F(HostCommandTest, OffAHostFolderWorksInTheDoorsFolder) {
  Redirect(1, "C:\\OUT.TXT", true);
  pc::Regs r;
  r.ax = 0x0E00;
  r.dx = kDriveE;
  pc::MsDos(r);
  EXPECT_EQ(Run(" pwd -P"), 0);
  EXPECT_EQ(Host("OUT.TXT"), RealPath(std::filesystem::current_path()) + "\n");
}

// The host's own environment, not DOS's.
TEST_F(HostCommandTest, GetsTheHostEnvironment) {
  setenv("HOSTCMD_PROBE", "from the host", 1);
  Redirect(1, "C:\\OUT.TXT", true);
  EXPECT_EQ(Run(" echo \"$HOSTCMD_PROBE/${DOSONLY-unset}\""), 0);
  unsetenv("HOSTCMD_PROBE");
  EXPECT_EQ(Host("OUT.TXT"), "from the host/unset\n");
}

// A descriptor of the door (a socket, as a caller's line is) is not the
// command's, even when it is not marked close-on-exec.
TEST_F(HostCommandTest, DoorsDescriptorsAreClosedInTheCommand) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Redirect(1, "C:\\OUT.TXT", true);
  std::string probe = " for fd in " + std::to_string(pair[0]) + " " + std::to_string(pair[1]) +
                      "; do test -e /proc/$$/fd/$fd && echo open || echo closed; done";
  EXPECT_EQ(Run(probe), 0);
  close(pair[0]);
  close(pair[1]);
  EXPECT_EQ(Host("OUT.TXT"), "closed\nclosed\n");
}

}  // namespace
}  // namespace host
