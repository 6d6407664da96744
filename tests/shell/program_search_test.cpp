// Finding programs, the command interpreter and the swap folder, on a drive
// in memory.
#include "shell/program_search.h"

#include "shell/comspec.h"
#include "shell/swap_dir.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shelltest::ShellTest;

class ProgramSearchTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    for (const char* file :
         {"WORK/FOO.EXE", "BIN/FOO.COM", "BIN/ONE.COM", "BIN/ONE.EXE", "BIN/ONE.BAT", "BIN/RUN.BAT",
          "BIN/SUB/DEEP.COM", "BIN2/TWO.EXE", "BIN2/TWO.BAT", "BIN2/THREE.BAT", "BIN2/ONE.COM",
          "UTIL/SHELL.COM", "BIN2/COMMAND.COM"})
      drive->PutFile(file, "x");
    drive->PutFolder("WORK/SUB");
    ChangeTo("\\WORK");
    PutEnvVar("PATH=D:\\MISSING;;D:\\BIN;D:\\BIN2\\");
  }
};

TEST_F(ProgramSearchTest, CurrentDirectoryThenPath) {
  struct Case {
    const char* spec;
    int16_t kind;
    const char* found;
  } cases[] = {
      {"FOO", 1, "D:\\WORK\\FOO.EXE"},      // here before FOO.COM along PATH
      {"ONE", 1, "D:\\BIN\\ONE.COM"},       // .COM over .EXE over .BAT; missing entry skipped
      {"TWO", 1, "D:\\BIN2\\TWO.EXE"},      // .EXE over .BAT, in a later entry
      {"THREE", 2, "D:\\BIN2\\THREE.BAT"},  // a batch file
      {"RUN.BAT", 2, "D:\\BIN\\RUN.BAT"},   // with its extension, along PATH
      {"run.bat", 2, "D:\\BIN\\run.bat"},   // the extension compared upper-cased
      {"TWO.EXE", 1, "D:\\BIN2\\TWO.EXE"},
      {"SUB\\DEEP", 0, "D:\\WORK\\SUB\\DEEP"},  // a directory given: not searched along PATH
      {"D:DEEP", 0, "D:\\WORK\\DEEP"},          // nor with a drive
      {"NONE", 0, "D:\\WORK\\NONE"},
      {"*.COM", -3, "D:\\WORK\\*.COM"},  // a wildcard
      {"SUB\\", -3, "D:\\WORK\\SUB\\"},  // no name
      {"\\NOWHERE\\FOO", -2, ""},
  };
  for (const Case& c : cases) {
    PString spec(c.spec);
    EXPECT_EQ(FindProgram(spec), c.kind) << c.spec;
    EXPECT_EQ(spec.str(), c.found) << c.spec;
  }
}

TEST_F(ProgramSearchTest, EmptyCommandMeansTheInterpreter) {
  PString spec;
  EXPECT_EQ(FindProgram(spec), -7);
  comspecPath = PString("D:\\BIN2\\COMMAND.COM");
  EXPECT_EQ(FindProgram(spec), 3);
}

TEST_F(ProgramSearchTest, ExtensionsInOrder) {
  struct Case {
    const char* path;
    int16_t kind;
    const char* found;
  } cases[] = {
      {"D:\\BIN\\ONE", 1, "D:\\BIN\\ONE.COM"},       {"D:\\BIN2\\TWO", 1, "D:\\BIN2\\TWO.EXE"},
      {"D:\\BIN2\\THREE", 2, "D:\\BIN2\\THREE.BAT"}, {"D:\\BIN\\NONE", 0, "D:\\BIN\\NONE"},
      {"D:\\BIN\\SUB", 0, "D:\\BIN\\SUB"},
  };
  for (const Case& c : cases) {
    PString path(c.path);
    EXPECT_EQ(TryProgramExtensions(path), c.kind) << c.path;
    EXPECT_EQ(path.str(), c.found) << c.path;
  }
}

TEST_F(ProgramSearchTest, Comspec) {
  struct Case {
    const char* comspec;
    const char* path;
    const char* args;
  } cases[] = {
      {" D:\\UTIL\\SHELL.COM /E:1024", "D:\\UTIL\\SHELL.COM", "/E:1024 "},
      {"D:\\UTIL\\SHELL.COM/E:1024  /P", "D:\\UTIL\\SHELL.COM", "/E:1024  /P "},
      {"D:\\UTIL\\SHELL.COM", "D:\\UTIL\\SHELL.COM", ""},
      {"D:\\UTIL\\GONE.COM /E:1024", "D:\\BIN2\\COMMAND.COM", ""},  // COMMAND.COM along PATH
      {"", "D:\\BIN2\\COMMAND.COM", ""},
  };
  for (const Case& c : cases) {
    InitComspec();
    PutEnvVar(std::string("COMSPEC=") + c.comspec);
    ResolveComspec();
    EXPECT_EQ(comspecPath.str(), c.path) << c.comspec;
    EXPECT_EQ(comspecArgs.str(), c.args) << c.comspec;
  }
}

TEST_F(ProgramSearchTest, ComspecResolvedOnceAndEmptyWhenNoneFound) {
  PutEnvVar("PATH=D:\\BIN");
  ResolveComspec();
  EXPECT_EQ(comspecPath.str(), "");
  PutEnvVar("COMSPEC=D:\\UTIL\\SHELL.COM");
  ResolveComspec();
  EXPECT_EQ(comspecPath.str(), "D:\\UTIL\\SHELL.COM");
  PutEnvVar("COMSPEC=D:\\BIN2\\COMMAND.COM");
  ResolveComspec();
  EXPECT_EQ(comspecPath.str(), "D:\\UTIL\\SHELL.COM");  // kept
}

TEST_F(ProgramSearchTest, SwapDirectory) {
  drive->PutFolder("TMPRO");
  drive->SetReadOnly({"TMPRO"}, true);
  drive->PutFolder("TEMP");
  drive->PutFolder("LOCKED");
  drive->SetReadOnly({"LOCKED"}, true);
  struct Case {
    const char* tmp;
    const char* temp;
    const char* current;
    const char* chosen;
  } cases[] = {
      {"D:\\TMPRO", "D:\\TEMP", "\\WORK", "D:\\TEMP\\"},  // read-only TMP passed over
      {"D:\\MISSING", "D:\\TEMP\\", "\\WORK", "D:\\TEMP\\"},
      {"D:\\MISSING", "", "\\WORK", "D:\\WORK\\"},  // then the current directory
      {"D:\\TMPRO", "", "\\LOCKED", "D:\\"},        // then the root
      {"D:\\BIN\\ONE.COM", "", "\\", "D:\\"},       // a file is no folder
  };
  for (const Case& c : cases) {
    PutEnvVar(std::string("TMP=") + c.tmp);
    PutEnvVar(std::string("TEMP=") + c.temp);
    ChangeTo(c.current);
    PString chosen;
    EXPECT_TRUE(ChooseSwapDir(chosen)) << c.tmp;
    EXPECT_EQ(chosen.str(), c.chosen) << c.tmp;
  }
}

}  // namespace
