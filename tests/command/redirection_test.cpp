// Redirections around a command and pipes through temporary files.
#include "tests/command/command_fixture.h"

namespace commandtest {
namespace {

TEST_F(CommandTest, GreaterThanReplacesAndTwoAppend) {
  drive->PutFile("LOG.TXT", "old contents\r\n");
  EXPECT_EQ(RunC("ECHO first > LOG.TXT"), "");
  EXPECT_EQ(drive->FileBytes("LOG.TXT"), "first \r\n") << "the blank before > is ECHO's";
  EXPECT_EQ(RunC("ECHO second>>LOG.TXT"), "");
  EXPECT_EQ(drive->FileBytes("LOG.TXT"), "first \r\nsecond\r\n");
  EXPECT_EQ(RunC("VER >> NEW.TXT"), "");
  EXPECT_EQ(drive->FileBytes("NEW.TXT"), "\r\nVPC DOS Version 6.22\r\n\r\n");
  // Standard output is back where it was for what follows.
  EXPECT_EQ(
      Run("", "ECHO to file >X.TXT\r\nECHO to screen\r\nEXIT\r\n"),
      "D:\\>ECHO to file >X.TXT\r\n\r\nD:\\>ECHO to screen\r\nto screen\r\n\r\nD:\\>EXIT\r\n");
  EXPECT_EQ(drive->FileBytes("X.TXT"), "to file \r\n");
}

TEST_F(CommandTest, LessThanGivesTheCommandItsInput) {
  drive->PutFile("KEY.IN", "y");
  drive->PutFile("A.TXT", "a");
  EXPECT_EQ(RunC("DEL *.* < KEY.IN"),
            "All files in directory will be deleted!\r\nAre you sure (Y/N)?y\r\nAccess denied\r\n")
      << "all but the file that is open as the input";
  EXPECT_FALSE(drive->FileBytes("A.TXT"));
  EXPECT_TRUE(drive->FileBytes("KEY.IN"));
  EXPECT_EQ(RunC("PAUSE < NONE.TXT"), "File not found\r\n");
  EXPECT_EQ(RunC("ECHO x > Q:\\X.TXT"), "Access denied\r\n");
}

TEST_F(CommandTest, APipeCarriesOutputThroughAFileThatGoesAfterwards) {
  drive->PutFile("A.TXT", "a");
  drive->PutFile("B.TXT", "b");
  drive->PutFolder("TMP");
  // DEL reads its answer from the pipe, whose file is in the current
  // directory without TEMP or TMP: open as DEL's input, DEL cannot take it.
  EXPECT_EQ(RunC("ECHO y| DEL *.*"),
            "All files in directory will be deleted!\r\nAre you sure (Y/N)?y\r\nAccess denied\r\n");
  EXPECT_FALSE(drive->FileBytes("A.TXT"));
  EXPECT_FALSE(drive->FileBytes("B.TXT"));
  // Nothing is left of the pipe's file: TMP is all there is.
  pc::Regs r = dostest::DosWithName(0x4E00, "*.*", 0x16);
  ASSERT_FALSE(r.carry());
  pc::Regs dta = dostest::Dos(0x2F00);
  EXPECT_EQ(dostest::GetString(dta.es, uint16_t(dta.bx + 0x1E)), "TMP");
  EXPECT_TRUE(dostest::Dos(0x4F00).carry()) << "only TMP is left";
  // With TEMP the pipe's file is there, out of DEL's way, and gone after.
  drive->PutFile("A.TXT", "a");
  std::string out = Run("", "SET TEMP=D:\\TMP\r\nECHO y | DEL *.*\r\nEXIT\r\n");
  EXPECT_NE(out.find("Are you sure (Y/N)?y\r\n\r\nD:\\>EXIT"), std::string::npos) << out;
  EXPECT_FALSE(drive->FileBytes("A.TXT"));
  EXPECT_TRUE(dostest::DosWithName(0x4E00, "TMP\\*.*", 0x06).carry()) << "TEMP is empty again";
  // The last stage's output goes on to standard output or its redirection.
  drive->PutFile("A.TXT", "a");
  EXPECT_EQ(RunC("ECHO n | DEL *.* > ANSWER.TXT"), "");
  EXPECT_TRUE(drive->FileBytes("A.TXT"));
  EXPECT_EQ(drive->FileBytes("ANSWER.TXT"),
            "All files in directory will be deleted!\r\nAre you sure (Y/N)?n\r\n");
  EXPECT_EQ(RunC("ECHO x |"), "Syntax error\r\n");
}

}  // namespace
}  // namespace commandtest
