// Text files over DOS handles: lines in, lines out, the open variants, the
// state, replaced steps, and errors with and without I/O checking.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/runtime/exit.h"
#include "pc/runtime/files.h"
#include "runtime_fixture.h"

namespace rttest {
namespace {

using ::testing::ElementsAreArray;

// I/O checking off, as a program that tests IoResult runs.
class TextFileTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    pc::ioChecks = false;
    pc::fileMode = pc::kDefaultFileMode;
    pc::IoResult();
  }
  void TearDown() override {
    pc::ioChecks = true;
    RuntimeTest::TearDown();
  }

  std::vector<std::string> ReadAllLines(const std::string& name, size_t keep) {
    pc::TextFile file;
    pc::Assign(file, name);
    pc::Reset(file);
    EXPECT_EQ(pc::IoResult(), 0);
    std::vector<std::string> lines;
    while (!pc::Eof(file)) lines.push_back(pc::ReadLine(file, keep));
    pc::Close(file);
    EXPECT_EQ(pc::IoResult(), 0);
    return lines;
  }
};

struct LinesCase {
  const char* name;
  std::string content;
  size_t keep;
  std::vector<std::string> lines;
};

class ReadLinesTest : public TextFileTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ReadLinesTest, SplitsLinesAndKeepsAtMostTheGivenLength) {
  const LinesCase& c = GetParam();
  PutHostFile("LINES.TXT", c.content);
  EXPECT_THAT(ReadAllLines("LINES.TXT", c.keep), ElementsAreArray(c.lines));
}

const std::string k127(127, 'a');
const std::string k300(300, 'b');

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadLinesTest,
    ::testing::Values(
        LinesCase{"CrLf", "one\r\ntwo\r\n", 75, {"one", "two"}},
        LinesCase{"LfOnly", "one\ntwo\n", 75, {"one", "two"}},
        LinesCase{"LoneCr", "one\rtwo\r\n", 75, {"one", "two"}},
        LinesCase{"NoFinalEnd", "one\r\ntwo", 75, {"one", "two"}},
        LinesCase{"EmptyLines", "\r\n\r\nx\r\n", 75, {"", "", "x"}},
        LinesCase{"CtrlZEndsTheFile", "one\r\ntwo\x1Athree\r\n", 75, {"one", "two"}},
        LinesCase{"CtrlZAloneAtTheEnd", "one\r\n\x1A", 75, {"one"}},
        LinesCase{"EightyCharactersKeepSeventyFive",
                  std::string(80, 'x') + "\r\nnext\r\n",
                  75,
                  {std::string(75, 'x'), "next"}},
        LinesCase{"LineEndAcrossTheBuffer", k127 + "\r\nnext\r\n", 255, {k127, "next"}},
        LinesCase{"LongLineAcrossBuffers", k300 + "\r\nnext", 255, {k300.substr(0, 255), "next"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(TextFileTest, ReadingPastTheEndGivesEmptyLinesWithoutError) {
  PutHostFile("ONE.TXT", "only\r\n");
  pc::TextFile file;
  pc::Assign(file, "ONE.TXT");
  pc::Reset(file);
  EXPECT_EQ(pc::ReadLine(file), "only");
  EXPECT_TRUE(pc::Eof(file));
  EXPECT_EQ(pc::ReadLine(file), "");
  EXPECT_EQ(pc::ReadChar(file), pc::kCtrlZ);
  EXPECT_EQ(pc::IoResult(), 0);
}

TEST_F(TextFileTest, WritesLinesWithCrLfThroughTheBufferAndFlushWritesItOut) {
  pc::TextFile file;
  pc::Assign(file, "OUT.TXT");
  pc::Rewrite(file);
  pc::WriteText(file, "ab");
  pc::WriteLine(file, "cd");
  pc::Flush(file);
  EXPECT_EQ(HostFile("OUT.TXT"), "abcd\r\n");
  pc::WriteLine(file, k300);
  pc::WriteLine(file);
  pc::Close(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(HostFile("OUT.TXT"), "abcd\r\n" + k300 + "\r\n\r\n");
}

TEST_F(TextFileTest, RewriteEmptiesAnExistingFile) {
  PutHostFile("OLD.TXT", "old contents\r\n");
  pc::TextFile file;
  pc::Assign(file, "OLD.TXT");
  pc::Rewrite(file);
  pc::WriteLine(file, "new");
  pc::Close(file);
  EXPECT_EQ(HostFile("OLD.TXT"), "new\r\n");
}

struct AppendCase {
  const char* name;
  std::string before;
  std::string after;
};

class AppendTest : public TextFileTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTest, WritesAfterTheTextCuttingAFinalCtrlZ) {
  PutHostFile("LOG.TXT", GetParam().before);
  pc::TextFile file;
  pc::Assign(file, "LOG.TXT");
  pc::Append(file);
  EXPECT_EQ(pc::StateOf(file), pc::TextState::kOutput);
  pc::WriteLine(file, "two");
  pc::Close(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(HostFile("LOG.TXT"), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Files, AppendTest,
                         ::testing::Values(AppendCase{"Plain", "one\r\n", "one\r\ntwo\r\n"},
                                           AppendCase{"CtrlZAtTheEnd", "one\r\n\x1A",
                                                      "one\r\ntwo\r\n"},
                                           AppendCase{"Empty", "", "two\r\n"},
                                           AppendCase{"CtrlZBeyondTheFirstBlock",
                                                      k300 + "\r\n\x1A\x1A", k300 + "\r\ntwo\r\n"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(TextFileTest, TheStateFollowsTheOpens) {
  pc::TextFile file;
  EXPECT_EQ(pc::StateOf(file), pc::TextState::kUnassigned);
  pc::Assign(file, "STATE.TXT");
  EXPECT_EQ(pc::StateOf(file), pc::TextState::kClosed);
  EXPECT_EQ(file.handle, pc::kNoHandle);
  pc::Rewrite(file);
  EXPECT_EQ(pc::StateOf(file), pc::TextState::kOutput);
  pc::Reset(file);  // closes it first
  EXPECT_EQ(pc::StateOf(file), pc::TextState::kInput);
  pc::Append(file);
  EXPECT_EQ(pc::StateOf(file), pc::TextState::kOutput);
  pc::Close(file);
  EXPECT_EQ(pc::StateOf(file), pc::TextState::kClosed);
  EXPECT_EQ(pc::IoResult(), 0);
  pc::Erase(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_FALSE(HostFileExists("STATE.TXT"));
  pc::Reset(file);  // a failed open leaves it closed
  EXPECT_EQ(pc::IoResult(), pc::kErrorFileNotFound);
  EXPECT_EQ(pc::StateOf(file), pc::TextState::kClosed);
}

// Operations on a file in the wrong state, and opens DOS refuses.
struct ErrorCase {
  const char* name;
  void (*act)(pc::TextFile& file);
  int error;
};

void ResetUnassigned(pc::TextFile& file) { pc::Reset(file); }
void ReadClosed(pc::TextFile& file) {
  pc::Assign(file, "ANY.TXT");
  pc::ReadLine(file);
}
void ReadOutput(pc::TextFile& file) {
  pc::Assign(file, "ANY.TXT");
  pc::Rewrite(file);
  pc::ReadLine(file);
}
void WriteInput(pc::TextFile& file) {
  pc::Assign(file, "ANY.TXT");
  pc::Rewrite(file);
  pc::Reset(file);
  pc::WriteText(file, "x");
}
void CloseClosed(pc::TextFile& file) {
  pc::Assign(file, "ANY.TXT");
  pc::Close(file);
}
void ResetMissing(pc::TextFile& file) {
  pc::Assign(file, "MISSING.TXT");
  pc::Reset(file);
}
void AppendMissing(pc::TextFile& file) {
  pc::Assign(file, "MISSING.TXT");
  pc::Append(file);
}
void ResetInMissingFolder(pc::TextFile& file) {
  pc::Assign(file, "NOFOLDER\\ANY.TXT");
  pc::Reset(file);
}

class TextErrorTest : public TextFileTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(TextErrorTest, IsKeptForIoResult) {
  pc::TextFile file;
  GetParam().act(file);
  EXPECT_EQ(pc::IoResult(), GetParam().error);
  EXPECT_EQ(pc::IoResult(), 0);  // reading it clears it
}

INSTANTIATE_TEST_SUITE_P(
    Errors, TextErrorTest,
    ::testing::Values(ErrorCase{"ResetUnassigned", ResetUnassigned, pc::kErrorFileNotAssigned},
                      ErrorCase{"ReadClosed", ReadClosed, pc::kErrorFileNotOpen},
                      ErrorCase{"ReadOutput", ReadOutput, pc::kErrorFileNotOpenForInput},
                      ErrorCase{"WriteInput", WriteInput, pc::kErrorFileNotOpenForOutput},
                      ErrorCase{"CloseClosed", CloseClosed, pc::kErrorFileNotOpen},
                      ErrorCase{"ResetMissing", ResetMissing, pc::kErrorFileNotFound},
                      ErrorCase{"AppendMissing", AppendMissing, pc::kErrorFileNotFound},
                      ErrorCase{"ResetInMissingFolder", ResetInMissingFolder,
                                pc::kErrorPathNotFound}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(TextFileTest, AnUnreadErrorStopsTheOperationsThatFollow) {
  pc::TextFile missing, fresh;
  pc::Assign(missing, "MISSING.TXT");
  pc::Assign(fresh, "FRESH.TXT");
  pc::Reset(missing);
  pc::Rewrite(fresh);
  EXPECT_FALSE(HostFileExists("FRESH.TXT"));
  EXPECT_EQ(pc::StateOf(fresh), pc::TextState::kClosed);
  EXPECT_EQ(pc::IoResult(), pc::kErrorFileNotFound);  // the first error, not a later one
  pc::Rewrite(fresh);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_TRUE(HostFileExists("FRESH.TXT"));
}

TEST_F(TextFileTest, WithIoChecksOnAFailureIsARunTimeErrorWithTheDosCode) {
  pc::ioChecks = true;
  pc::errorAddr = pc::FarPtr{};
  pc::TextFile file;
  pc::Assign(file, "MISSING.TXT");
  EXPECT_THROW(pc::Reset(file), pc::HaltUnwind);
  EXPECT_EQ(pc::exitCode, pc::kErrorFileNotFound);
  EXPECT_TRUE(pc::RunTimeErrorPending());
  EXPECT_EQ(pc::IoResult(), 0);  // the error went into the run-time error
}

// A device of its own: input served from a text in pieces of five bytes,
// output collected, each step noted.
const std::string kDeviceText = "first line\r\nsecond\r\n";
size_t g_deviceRead = 0;
std::string g_deviceOut;
std::vector<std::string> g_deviceSteps;

int DeviceRead(pc::TextFile& file) {
  g_deviceSteps.push_back("read");
  std::string piece = kDeviceText.substr(g_deviceRead, 5);
  g_deviceRead += piece.size();
  std::copy(piece.begin(), piece.end(), file.buffer.begin());
  file.bufferPos = 0;
  file.bufferEnd = uint16_t(piece.size());
  return 0;
}
int DeviceWrite(pc::TextFile& file) {
  g_deviceSteps.push_back("write");
  g_deviceOut.append(reinterpret_cast<const char*>(file.buffer.data()), file.bufferPos);
  file.bufferPos = 0;
  return 0;
}
int DeviceClose(pc::TextFile&) {
  g_deviceSteps.push_back("close");
  return 0;
}
int DeviceOpen(pc::TextFile& file) {
  g_deviceSteps.push_back("open");
  file.inOut = file.state == pc::TextState::kInput ? DeviceRead : DeviceWrite;
  file.flush = file.state == pc::TextState::kInput ? nullptr : DeviceWrite;
  file.close = DeviceClose;
  if (file.state == pc::TextState::kInOut) file.state = pc::TextState::kOutput;
  return 0;
}
// An open that fails as DOS would, for a device that is not there.
int RefusingOpen(pc::TextFile&) { return pc::kErrorAccessDenied; }

TEST_F(TextFileTest, AReplacedOpenStepDrivesTheFile) {
  g_deviceRead = 0;
  g_deviceOut.clear();
  g_deviceSteps.clear();
  pc::TextFile file;
  pc::Assign(file, "DEVICE");
  file.open = DeviceOpen;
  pc::Reset(file);
  EXPECT_EQ(pc::ReadLine(file), "first line");
  EXPECT_EQ(pc::ReadLine(file), "second");
  EXPECT_TRUE(pc::Eof(file));
  pc::Append(file);
  pc::WriteText(file, "ab");
  EXPECT_EQ(g_deviceOut, "ab");  // its flush step shows each write at once
  pc::WriteLine(file, "c");
  pc::Close(file);
  EXPECT_EQ(pc::IoResult(), 0);
  EXPECT_EQ(g_deviceOut, "abc\r\n");
  EXPECT_THAT(g_deviceSteps, ElementsAreArray({"open", "read", "read", "read", "read", "read",
                                               "close", "open", "write", "write", "close"}));
  EXPECT_FALSE(HostFileExists("DEVICE"));

  file.open = RefusingOpen;
  pc::Rewrite(file);
  EXPECT_EQ(pc::IoResult(), pc::kErrorAccessDenied);
  EXPECT_EQ(pc::StateOf(file), pc::TextState::kClosed);
}

// Reset opens with fileMode's sharing bits and read access: a second reader
// gets in or not as the first one's sharing mode says.
struct SharingCase {
  const char* name;
  uint8_t fileMode;
  int secondOpen;
};

class TextSharingTest : public TextFileTest, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(TextSharingTest, ResetUsesTheSharingBitsOfFileMode) {
  PutHostFile("SHARED.TXT", "text\r\n");
  pc::fileMode = GetParam().fileMode;
  pc::TextFile first, second;
  pc::Assign(first, "SHARED.TXT");
  pc::Assign(second, "SHARED.TXT");
  pc::Reset(first);
  ASSERT_EQ(pc::IoResult(), 0);
  pc::Reset(second);
  EXPECT_EQ(pc::IoResult(), GetParam().secondOpen);
  EXPECT_EQ(pc::ReadLine(first), "text");
}

INSTANTIATE_TEST_SUITE_P(Modes, TextSharingTest,
                         ::testing::Values(SharingCase{"DenyNone", 0x42, 0},
                                           SharingCase{"DenyWrite", 0x22, 0},
                                           SharingCase{"DenyRead", 0x32, pc::kErrorAccessDenied},
                                           SharingCase{"DenyAll", 0x12, pc::kErrorAccessDenied}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace rttest
