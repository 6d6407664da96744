// Batch files: a table of small files and what running each writes.
#include "tests/command/command_fixture.h"

namespace commandtest {
namespace {

struct BatchCase {
  const char* what;
  const char* file;  // T.BAT
  const char* params;
  const char* output;
};

TEST_F(CommandTest, BatchFilesRunAsDosRunsThem) {
  drive->PutFile("HERE.TXT", "");
  drive->PutFile("OTHER.BAT", "@ECHO in other %1\r\n");
  drive->PutFile("CHAIN.BAT", "@ECHO chained %1\r\n");
  drive->PutFile("A.DAT", "");
  drive->PutFile("B.DAT", "");
  const std::vector<BatchCase> cases = {
      {"parameters", "@ECHO OFF\r\nECHO %0 [%1] [%2] [%3]\r\n", "one,two", "T [one] [two] []\r\n"},
      {"SHIFT", "@ECHO OFF\r\nSHIFT\r\nECHO %0 %1\r\nSHIFT\r\nECHO %0 %1\r\n", "a b c",
       "a b\r\nb c\r\n"},
      {"variables and %%", "@ECHO OFF\r\nSET WHO=sysop\r\nECHO hi %WHO%, 100%% %NOBODY%!\r\n", "",
       "hi sysop, 100% !\r\n"},
      {"ECHO ON shows each line after the prompt, @ hides one",
       "@ECHO ON\r\nECHO one\r\n@ECHO two\r\n", "", "\r\nD:\\>ECHO one\r\none\r\ntwo\r\n"},
      {"REM and labels are not run", "@ECHO OFF\r\nREM ECHO no\r\n:label\r\nECHO yes\r\n", "",
       "yes\r\n"},
      {"GOTO", "@ECHO OFF\r\nGOTO skip\r\nECHO no\r\n:SKIP\r\nECHO yes\r\n", "", "yes\r\n"},
      {"GOTO by eight characters",
       "@ECHO OFF\r\nGOTO labelname9\r\nECHO no\r\n:labelnam\r\nECHO yes\r\n", "", "yes\r\n"},
      {"GOTO a missing label ends the file", "@ECHO OFF\r\nGOTO nowhere\r\nECHO no\r\n", "",
       "Label not found\r\n"},
      {"a loop with GOTO and SHIFT",
       "@ECHO OFF\r\n:again\r\nIF \"%1\"==\"\" GOTO done\r\nECHO %1\r\nSHIFT\r\nGOTO "
       "again\r\n:done\r\n",
       "x y z", "x\r\ny\r\nz\r\n"},
      {"IF EXIST and NOT EXIST",
       "@ECHO OFF\r\nIF EXIST HERE.TXT ECHO here\r\nIF EXIST GONE.TXT ECHO gone\r\n"
       "IF NOT EXIST GONE.TXT ECHO not gone\r\nIF EXIST *.DAT ECHO data\r\n",
       "", "here\r\nnot gone\r\ndata\r\n"},
      {"IF a==b", "@ECHO OFF\r\nIF %1==yes ECHO said yes\r\nIF NOT %1==YES ECHO case counts\r\n",
       "yes", "said yes\r\ncase counts\r\n"},
      {"IF ERRORLEVEL",
       "@ECHO OFF\r\nIF ERRORLEVEL 0 ECHO zero\r\nIF ERRORLEVEL 1 ECHO one\r\nIF NOT ERRORLEVEL 1 "
       "ECHO below\r\n",
       "", "zero\r\nbelow\r\n"},
      {"IF without a command", "@ECHO OFF\r\nIF EXIST HERE.TXT\r\nIF a==\r\n", "",
       "Syntax error\r\nSyntax error\r\n"},
      {"CALL comes back", "@ECHO OFF\r\nCALL OTHER first\r\nECHO back\r\n", "",
       "in other first\r\nback\r\n"},
      {"a batch file without CALL does not come back", "@ECHO OFF\r\nCHAIN %1\r\nECHO not back\r\n",
       "on", "chained on\r\n"},
      {"FOR over a list", "@ECHO OFF\r\nFOR %%v IN (red green,blue) DO ECHO [%%v]\r\n", "",
       "[red]\r\n[green]\r\n[blue]\r\n"},
      {"FOR over files", "@ECHO OFF\r\nFOR %%f IN (*.DAT) DO ECHO %%f\r\n", "",
       "A.DAT\r\nB.DAT\r\n"},
      {"FOR without IN", "@ECHO OFF\r\nFOR %%f (*.DAT) DO ECHO %%f\r\n", "", "Syntax error\r\n"},
      {"PAUSE", "@ECHO OFF\r\nPAUSE\r\nECHO after\r\n", "",
       "Press any key to continue . . .\r\nafter\r\n"},
      {"EXIT ends it", "@ECHO OFF\r\nECHO one\r\nEXIT\r\nECHO two\r\n", "", "one\r\n"},
      {"a bad command goes on", "@ECHO OFF\r\nNOSUCH\r\nECHO next\r\n", "",
       "Bad command or file name\r\nnext\r\n"},
      {"the end of text ends the file",
       "@ECHO OFF\r\nECHO one\r\n\x1A"
       "ECHO two\r\n",
       "", "one\r\n"},
  };
  for (const BatchCase& c : cases) {
    drive->PutFile("T.BAT", c.file);
    std::string params = c.params;
    EXPECT_EQ(RunC("T " + params, "k"), c.output) << c.what;
  }
  // FOR typed at the prompt takes one %.
  EXPECT_EQ(RunC("FOR %x IN (1 2) DO ECHO %x"), "1\r\n2\r\n");
}

TEST_F(CommandTest, ABatchFileCallingItselfForEverRunsOutOfRoom) {
  drive->PutFile("SELF.BAT", "@ECHO OFF\r\nCALL SELF\r\n");
  EXPECT_EQ(RunC("SELF"), "Insufficient memory\r\n");
  // It chains to itself without CALL as DOS does, until told otherwise.
  drive->PutFile("LOOP.BAT",
                 "@ECHO OFF\r\nIF EXIST STOP.TXT GOTO end\r\nECHO "
                 "x>STOP.TXT\r\nLOOP\r\n:end\r\nECHO ended\r\n");
  EXPECT_EQ(RunC("LOOP"), "ended\r\n");
}

TEST_F(CommandTest, EchoStateComesBackOnAfterTheBatchFile) {
  drive->PutFile("QUIET.BAT", "@ECHO OFF\r\nECHO quiet\r\n");
  EXPECT_EQ(Run("", "QUIET\r\nECHO\r\nEXIT\r\n"),
            "D:\\>QUIET\r\nquiet\r\n\r\nD:\\>ECHO\r\nECHO is on\r\n\r\nD:\\>EXIT\r\n");
}

}  // namespace
}  // namespace commandtest
