// The log's lines: a caller's bytes shown as escapes, the time stamp and the
// tag; and the log itself: appended to a file, held while the screen is on
// the terminal, never waiting on a destination that takes nothing.
#include "host/event_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <string>

#include "host/log_text.h"
#include "tests/support/files.h"

namespace host {
namespace {

using testsupport::Lines;
using testsupport::ReadFile;
using testsupport::ScratchFolder;

TEST(LogText, NothingACallerTypesReachesTheTerminalRaw) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"Hi all, 100% |14fine| @USER@", "Hi all, 100% |14fine| @USER@"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {std::string("\0\t\r\n\x1f", 5), "\\x00\\x09\\x0D\\x0A\\x1F"},
      {"\x7f", "\\x7F"},
      // 9Bh is the 8-bit CSI of a terminal that takes C1 controls; in code
      // page 437 it is a cent sign.
      {"\x9b"
       "2J",
       "\u00a2"
       "2J"},
      {"\x80\x82\xb3\xc4\xdb\xe1\xfe", "\u00c7\u00e9\u2502\u2500\u2588\u00df\u25a0"},
      // FFh's glyph is a no-break space, which would hide in the line.
      {"\xff", "\\xFF"},
      {"C:\\PCE\\PCEDOOR.DA1", "C:\\PCE\\PCEDOOR.DA1"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeLogText(c.bytes), c.shown) << c.shown;
}

// The host's local time: pinned to UTC here, then put back.
class FixedZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadZone_ = tz != nullptr;
    if (hadZone_) savedZone_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", savedZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string savedZone_;
};

using LogLineFormat = FixedZone;

TEST_F(LogLineFormat, StampTagAndTextMakeOneLine) {
  // 1996-12-21 12:34:56 UTC.
  std::time_t when = 851171696;
  EXPECT_EQ(LogTimestamp(when), "1996-12-21 12:34:56");
  EXPECT_EQ(FormatLogLine(when, "glyphrack[42]", "end: error level 0\r\nforged line"),
            "1996-12-21 12:34:56 glyphrack[42]: end: error level 0\\x0D\\x0Aforged line\n");
  // The tag is the program's host name, which may hold anything too.
  EXPECT_EQ(FormatLogLine(when, "door\x1b[1m", "x"), "1996-12-21 12:34:56 door\\x1B[1m: x\n");
}

const std::regex kStampedLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d test\[1\]: (.*))");

// What the log wrote: the text of each line, each checked for its stamp.
std::vector<std::string> LoggedTexts(const std::string& bytes) {
  std::vector<std::string> texts;
  for (const std::string& line : Lines(bytes)) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, kStampedLine)) << line;
    texts.push_back(m[1]);
  }
  return texts;
}

TEST(EventLog, AFileIsAppendedToLineByLine) {
  ScratchFolder folder;
  std::ofstream(folder / "door.log") << "an earlier run's line\n";
  std::string error;
  int fd = OpenLogFile(folder / "door.log", error);
  ASSERT_GE(fd, 0) << error;
  StartLog(fd, true, "test[1]");
  EXPECT_TRUE(LogStarted());
  WriteLogLine("first");
  WriteLogLine("second \x1b[2J");
  StopLog();
  EXPECT_FALSE(LogStarted());
  WriteLogLine("after the end: nowhere");
  std::string text = ReadFile(folder / "door.log");
  ASSERT_EQ(text.substr(0, 22), "an earlier run's line\n");
  EXPECT_EQ(LoggedTexts(text.substr(22)), (std::vector<std::string>{"first", "second \\x1B[2J"}));

  EXPECT_LT(OpenLogFile(folder / "no/such/folder.log", error), 0);
  EXPECT_NE(error.find("cannot open the log file"), std::string::npos) << error;
}

TEST(EventLog, HeldLinesComeOutInOrderWhenReleased) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
  StartLog(p[1], true, "test[1]");
  WriteLogLine("before the screen");
  HoldLogLines();
  WriteLogLine("while the screen is up");
  WriteLogLine("also then");
  char bytes[4096];
  ssize_t n = read(p[0], bytes, sizeof bytes);
  ASSERT_GT(n, 0);
  EXPECT_EQ(LoggedTexts(std::string(bytes, size_t(n))),
            std::vector<std::string>{"before the screen"});
  ReleaseLogLines();
  WriteLogLine("after");
  n = read(p[0], bytes, sizeof bytes);
  ASSERT_GT(n, 0);
  EXPECT_EQ(LoggedTexts(std::string(bytes, size_t(n))),
            (std::vector<std::string>{"while the screen is up", "also then", "after"}));
  StopLog();
  close(p[0]);
}

TEST(EventLog, HeldLinesBeyondTheLimitAreCountedAndStoppingWritesWhatIsHeld) {
  ScratchFolder folder;
  std::string error;
  int fd = OpenLogFile(folder / "door.log", error);
  ASSERT_GE(fd, 0) << error;
  StartLog(fd, true, "test[1]");
  HoldLogLines();
  for (size_t i = 0; i < kMostHeldLogLines + 3; ++i) WriteLogLine("line " + std::to_string(i));
  // Stopping the log writes what it holds.
  StopLog();
  std::vector<std::string> texts = LoggedTexts(ReadFile(folder / "door.log"));
  ASSERT_EQ(texts.size(), kMostHeldLogLines + 1);
  EXPECT_EQ(texts.front(), "line 0");
  EXPECT_EQ(texts[kMostHeldLogLines - 1], "line " + std::to_string(kMostHeldLogLines - 1));
  EXPECT_EQ(texts.back(), "3 more log lines came while the screen was shown and are lost");
}

// A pipe nobody reads: the line is lost, the program goes on.
TEST(EventLog, AFullPipeLosesTheLineInsteadOfStoppingTheProgram) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
  std::string filler(4096, 'f');
  size_t filled = 0;
  for (ssize_t n; (n = write(p[1], filler.data(), filler.size())) > 0;) filled += size_t(n);
  // Blocking again, as an inherited standard error would be.
  fcntl(p[1], F_SETFL, 0);
  StartLog(p[1], true, "test[1]");
  WriteLogLine("lost");
  std::string drained;
  char bytes[65536];
  for (ssize_t n; drained.size() < filled && (n = read(p[0], bytes, sizeof bytes)) > 0;)
    drained.append(bytes, size_t(n));
  EXPECT_EQ(drained, std::string(filled, 'f'));
  WriteLogLine("taken");
  ssize_t n = read(p[0], bytes, sizeof bytes);
  ASSERT_GT(n, 0);
  EXPECT_EQ(LoggedTexts(std::string(bytes, size_t(n))), std::vector<std::string>{"taken"});
  StopLog();
  close(p[0]);
}

}  // namespace
}  // namespace host
