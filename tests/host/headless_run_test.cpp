// vpcdemo as a process without a terminal: the key script types, the screen
// dump holds the final screen, the exit status is the error level.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/host/vpcdemo.h"
#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tests/support/wait_until.h"

namespace host {
namespace {

using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::ScratchFolder;

TEST(HeadlessRun, DumpAndExitStatus) {
  ScratchFolder folder("host_e2e_");
  std::string dump = folder / "screen.txt";
  int status = RunShell("VPC_SCREEN=dump:" + dump + " VPC_KEYS='{F1}{Shift-Left}q' " + DemoPath() +
                        " 3 </dev/null >/dev/null 2>&1");
  EXPECT_EQ(status, 'q');  // 113

  std::vector<std::string> text = Lines(ReadFile(dump));
  std::vector<std::string> attrs = Lines(ReadFile(dump + ".attr"));
  ASSERT_EQ(text.size(), 25u);
  ASSERT_EQ(attrs.size(), 25u);
  for (const std::string& row : attrs) EXPECT_EQ(row.size(), 160u);
  // Row 5 is the box's top edge from column 15.
  EXPECT_EQ(text[4].substr(0, 14), std::string(14, ' '));
  EXPECT_EQ(text[4].substr(14, 3), "\u2554");
  EXPECT_EQ(attrs[4].substr(26, 4), "071F");
  EXPECT_NE(text[7].find("Key 1: char 00h ''  scan 3Bh  shift 00h"), std::string::npos);
  EXPECT_NE(text[8].find("Key 2: char 00h ''  scan 4Bh  shift 02h"), std::string::npos);
  EXPECT_NE(text[9].find("Key 3: char 71h 'q'  scan 10h  shift 00h"), std::string::npos);
  EXPECT_NE(text[15].find("Error level 113."), std::string::npos);
  EXPECT_EQ(attrs[7].substr(2 * 16, 4), "1F1A");  // green key lines in the blue box
}

// A command line that a DOS command tail cannot hold is refused at the
// edge, never cut: a cut one could run something other than what was asked.
TEST(HeadlessRun, ACommandLineTooLongForDosIsRefused) {
  ScratchFolder folder("host_e2e_");
  std::string errors = folder / "errors.txt";
  std::string dump = folder / "screen.txt";
  // Tails of 126 and 127 characters: a blank before each argument.
  std::string fits = "1 " + std::string(123, 'x');
  std::string tooLong = "1 " + std::string(124, 'x');
  int status = RunShell("VPC_SCREEN=dump:" + dump + " VPC_KEYS=q " + DemoPath() + " " + fits +
                        " </dev/null >/dev/null 2>" + errors);
  EXPECT_EQ(status, 'q');
  status = RunShell("VPC_SCREEN=dump:" + dump + ".2 VPC_KEYS=q " + DemoPath() + " " + tooLong +
                    " </dev/null >/dev/null 2>" + errors);
  EXPECT_EQ(status, 2);
  EXPECT_NE(ReadFile(errors).find("the command line is 127 characters long; DOS holds at most 126"),
            std::string::npos)
      << ReadFile(errors);
}

TEST(HeadlessRun, DumpIsWrittenWhenStoppedBySignal) {
  ScratchFolder folder("host_e2e_");
  std::string dump = folder / "screen.txt";
  // Two keys asked for, one typed: the program waits until SIGTERM ends it.
  int status =
      RunShell("VPC_SCREEN=dump:" + dump + " VPC_KEYS='a' timeout --preserve-status -s TERM 2 " +
               DemoPath() + " 2 </dev/null >/dev/null 2>&1");
  EXPECT_EQ(status, 255);  // asked to stop: the level Ctrl-Break gives
  std::vector<std::string> text = Lines(ReadFile(dump));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_NE(text[7].find("Key 1: char 61h 'a'  scan 1Eh"), std::string::npos);
}

// A stop signal repeated while the program is already ending (as `timeout`
// sends one to the program and then to its group) changes nothing: the
// program ends with the level of the first. On the sysop's terminal, where
// the terminal's own handlers are in place too.
TEST(HeadlessRun, RepeatedStopSignalsEndWithTheFirstOnesLevel) {
  std::vector<std::string> environment =
      testsupport::EnvironmentWithout({"VPC_KEYS", "VPC_SCREEN"});
  environment.push_back("VPC_KEYS=a");
  environment.push_back("TERM=xterm");
  testsupport::Child demo = testsupport::StartOnTerminal(
      {.program = DemoPath(), .args = {"2"}, .environment = environment}, 25, 80);
  ASSERT_TRUE(demo.running());
  fcntl(demo.terminal(), F_SETFL, O_NONBLOCK);
  std::string seen;
  auto drain = [&] {
    char buffer[4096];
    for (ssize_t n; (n = read(demo.terminal(), buffer, sizeof buffer)) > 0;)
      seen.append(buffer, size_t(n));
  };
  // The first key shown: the program runs and waits for the second.
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    drain();
    return seen.find("char 61h") != std::string::npos;
  })) << seen;
  for (int i = 0; i < 200 && kill(demo.pid(), SIGTERM) == 0; ++i) {
    usleep(500);
    drain();
  }
  testsupport::ChildEnd end = testsupport::WaitForEnd(demo);
  EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.status, 255);
}

struct BadSetting {
  std::string assignment;
  std::string named;
};

TEST(HeadlessRun, BadSettingStopsBeforeTheProgram) {
  const BadSetting cases[] = {
      {"VPC_VIDEO=xga", "VPC_VIDEO"},
      {"VPC_KEYS='{Nope}'", "VPC_KEYS"},
      {"VPC_CLOCK=2026-02-30T00:00:00", "VPC_CLOCK"},
  };
  for (const BadSetting& c : cases) {
    SCOPED_TRACE(c.assignment);
    ScratchFolder folder("host_e2e_");
    std::string dump = folder / "screen.txt";
    int status = RunShell(c.assignment + " VPC_SCREEN=dump:" + dump + " " + DemoPath() +
                          " </dev/null >/dev/null 2>" + (folder / "err"));
    EXPECT_EQ(status, 2);
    EXPECT_NE(ReadFile(folder / "err").find(c.named + ": "), std::string::npos);
    EXPECT_EQ(ReadFile(dump), "");  // the program never ran
  }
}

}  // namespace
}  // namespace host
