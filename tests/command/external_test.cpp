// External commands: the search along the current directory and PATH, the
// exec with the interpreter's environment, tail and file control blocks,
// exit codes, and redirections around a program. Z:\REPORT.COM tells what
// it was given; copies of its image on D: run as it does.
#include "pc/dos/native_program.h"
#include "tests/command/command_fixture.h"

namespace commandtest {
namespace {

TEST_F(CommandTest, AProgramGetsTheTailFileControlBlocksAndTheInterpretersEnvironment) {
  std::string out = RunC("REPORT one two");
  EXPECT_NE(out.find("TAIL= one two\r\nFCB1=00 ONE        \r\nFCB2=00 TWO        \r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("ENV=COMSPEC=Z:\\COMMAND.COM\r\nENV=PATH=Z:\\\r\nPROGRAM=Z:\\REPORT.COM\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(exitCode, 0);
  // A variable SET at the prompt is in the child's environment.
  out = Run("", "SET WHO=sysop\r\nREPORT D:X.TXT\r\nEXIT\r\n");
  EXPECT_NE(out.find("FCB1=04 X       TXT\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ENV=PATH=Z:\\\r\nENV=WHO=sysop\r\nPROGRAM="), std::string::npos) << out;
}

TEST_F(CommandTest, SlashCEndsWithTheExitCodeOfWhatItRan) {
  Reload({"PATH=Z:\\", "EXITCODE=7"});
  RunC("REPORT");
  EXPECT_EQ(exitCode, 7);
  RunC("VER");
  EXPECT_EQ(exitCode, 0) << "an internal command ends with 0";
  RunC("COMMAND /C REPORT");
  EXPECT_EQ(exitCode, 7) << "through a second interpreter";
  drive->PutFile(
      "T.BAT",
      "@ECHO OFF\r\nREPORT > NUL\r\nIF ERRORLEVEL 7 ECHO seven\r\nIF ERRORLEVEL 8 ECHO eight\r\n"
      "IF NOT ERRORLEVEL 8 ECHO below eight\r\n");
  EXPECT_EQ(RunC("T"), "seven\r\nbelow eight\r\n");
  std::string out = Run("/E:1024 /C REPORT");
  EXPECT_EQ(exitCode, 7) << "/E: before /C:\n" << out;
}

struct SearchCase {
  const char* what;
  std::vector<const char*> files;  // copies of REPORT.COM's image, or .BAT
  const char* path;
  const char* command;
  const char* ran;  // the PROGRAM= line, or what the batch file wrote, or the message
};

TEST_F(CommandTest, TheSearchGoesThroughTheCurrentDirectoryThenPath) {
  const std::vector<SearchCase> cases = {
      {".COM before .EXE before .BAT",
       {"FOO.COM", "FOO.EXE", "FOO.BAT"},
       "Z:\\",
       "FOO",
       "PROGRAM=D:\\FOO.COM"},
      {".EXE before .BAT", {"FOO.EXE", "FOO.BAT"}, "Z:\\", "FOO", "PROGRAM=D:\\FOO.EXE"},
      {"a batch file", {"FOO.BAT"}, "Z:\\", "FOO", "batch FOO.BAT"},
      {"the current directory before PATH",
       {"FOO.EXE", "BIN/FOO.COM"},
       "D:\\BIN",
       "FOO",
       "PROGRAM=D:\\FOO.EXE"},
      {"a missing PATH directory is passed over",
       {"BIN/FOO.COM"},
       "D:\\NONE;D:\\BIN",
       "FOO",
       "PROGRAM=D:\\BIN\\FOO.COM"},
      {"the extension given", {"FOO.COM", "FOO.EXE"}, "Z:\\", "FOO.EXE", "PROGRAM=D:\\FOO.EXE"},
      {"a folder in the name is not searched along PATH",
       {"BIN/FOO.COM"},
       "D:\\BIN",
       "SUB\\FOO",
       "Bad command or file name"},
      {"a folder in the name", {"SUB/FOO.COM"}, "Z:\\", "SUB\\FOO", "PROGRAM=D:\\SUB\\FOO.COM"},
      {"a drive in the name", {"SUB/FOO.COM"}, "Z:\\", "D:SUB\\FOO", "PROGRAM=D:\\SUB\\FOO.COM"},
      {"not a program's image", {"BAD.COM"}, "Z:\\", "BAD", "Invalid format"},
      {"not a program's extension", {"FOO.COM"}, "Z:\\", "FOO.TXT", "Bad command or file name"},
  };
  const std::string image = pc::NativeProgramImage("REPORT.COM");
  for (const SearchCase& c : cases) {
    drive = std::make_shared<pc::MemoryDrive>();
    SetUp();  // a fresh machine for each case, D: empty
    Reload({std::string("PATH=") + c.path});
    for (const char* file : c.files) {
      std::string name = file;
      if (name.ends_with(".BAT")) {
        drive->PutFile(name, "@ECHO batch %0.BAT\r\n");
      } else {
        drive->PutFile(name, name == "BAD.COM" ? std::string("not a program") : image);
      }
    }
    drive->PutFolder("SUB");
    std::string out = RunC(c.command);
    EXPECT_NE(out.find(std::string(c.ran) + "\r\n"), std::string::npos) << c.what << ":\n" << out;
  }
}

TEST_F(CommandTest, RedirectionsGoAroundAProgram) {
  EXPECT_EQ(RunC("REPORT x > OUT.TXT"), "");
  std::optional<std::string> report = drive->FileBytes("OUT.TXT");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->substr(0, 9), "TAIL= x \r") << *report;
  EXPECT_EQ(RunC("REPORT y >> OUT.TXT"), "");
  report = drive->FileBytes("OUT.TXT");
  EXPECT_NE(report->find("TAIL= y \r"), std::string::npos) << *report;
  EXPECT_EQ(report->find("TAIL="), 0u) << "appended after the first report";
  // A second interpreter reads its input from a pipe and a file.
  drive->PutFile("A.TXT", "a");
  drive->PutFolder("TMP");
  std::string out = Run("", "SET TEMP=D:\\TMP\r\nECHO y | COMMAND /C DEL *.TXT\r\nEXIT\r\n");
  EXPECT_FALSE(drive->FileBytes("A.TXT")) << out;
  drive->PutFile("CMDS.TXT", "ECHO from a file\r\nEXIT\r\n");
  EXPECT_EQ(RunC("COMMAND < CMDS.TXT"),
            "D:\\>ECHO from a file\r\nfrom a file\r\n\r\nD:\\>EXIT\r\n");
}

TEST_F(CommandTest, ATailLongerThanAPspHoldsIsRefusedNotCut) {
  std::string longTail(130, 'x');
  drive->PutFile("T.BAT", "@REPORT " + longTail + "\r\n");
  EXPECT_EQ(RunC("T"), "Command line too long\r\n");
}

}  // namespace
}  // namespace commandtest
