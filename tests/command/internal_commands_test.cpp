// Each internal command's output as a DOS program reading the redirected
// standard output sees it, and DOS's own messages.
#include "pc/xmem/expanded_memory.h"
#include "pc/xmem/extended_memory.h"
#include "tests/command/command_fixture.h"

namespace commandtest {
namespace {

struct OutputCase {
  const char* command;
  const char* output;
};

TEST_F(CommandTest, InternalCommandsWriteWhatDosWrites) {
  drive->PutFile("HELLO.TXT", "Hello, world\r\n\x1Anot shown");
  drive->PutFolder("SUB");
  const std::vector<OutputCase> cases = {
      {"ECHO hello  there", "hello  there\r\n"},
      {"ECHO", "ECHO is on\r\n"},
      {"ECHO.", "\r\n"},
      {"VER", "\r\nVPC DOS Version 6.22\r\n\r\n"},
      {"TYPE HELLO.TXT", "Hello, world\r\n"},
      {"type hello.txt", "Hello, world\r\n"},
      {"TYPE NONE.TXT", "File not found\r\n"},
      {"TYPE", "Required parameter missing\r\n"},
      {"CD", "D:\\\r\n"},
      {"CD NOWHERE", "Invalid directory\r\n"},
      {"CD Q:\\", "Invalid drive specification\r\n"},
      {"MD SUB", "Unable to create directory\r\n"},
      {"MD", "Required parameter missing\r\n"},
      {"RD NOWHERE", "Invalid path, not directory,\r\nor directory not empty\r\n"},
      {"RD HELLO.TXT", "Invalid path, not directory,\r\nor directory not empty\r\n"},
      {"REN NONE.TXT X.TXT", "Duplicate file name or file not found\r\n"},
      {"REN HELLO.TXT", "Required parameter missing\r\n"},
      {"DEL NONE.TXT", "File not found\r\n"},
      {"COPY NONE.TXT X.TXT", "File not found\r\n        0 file(s) copied\r\n"},
      {"NOSUCH", "Bad command or file name\r\n"},
      {"NOSUCH.TXT", "Bad command or file name\r\n"},
      {"Q:", "Invalid drive specification\r\n"},
      {"DATE", "Current date is Tue 12-22-2026\r\n"},
      {"TIME", "Current time is 12:00:00.00p\r\n"},
      {"IF", "Syntax error\r\n"},
      {"IF EXIST HELLO.TXT", "Syntax error\r\n"},
      {"SET =x", "Syntax error\r\n"},
      {"GOTO X", ""},
      {"REM anything > not a file", ""},
      {"ECHO a > ", "Syntax error\r\n"},
  };
  for (const OutputCase& c : cases) {
    EXPECT_EQ(RunC(c.command), c.output) << c.command;
    EXPECT_EQ(exitCode, 0) << c.command;
  }
  EXPECT_FALSE(drive->FileBytes("X.TXT")) << "nothing renamed or copied into being";
}

TEST_F(CommandTest, EchoOnAndOffAreRemembered) {
  EXPECT_EQ(RunC("ECHO OFF"), "");
  EXPECT_EQ(Run("", "ECHO OFF\r\nECHO\r\nEXIT\r\n"), "D:\\>ECHO OFF\r\nECHO is off\r\n");
}

TEST_F(CommandTest, DirectoryCommandsChangeTheDrive) {
  EXPECT_EQ(RunC("MD NEW"), "");
  EXPECT_EQ(RunC("CD NEW"), "");
  EXPECT_EQ(RunC("CD"), "D:\\NEW\r\n");
  EXPECT_EQ(RunC("CD.."), "");
  EXPECT_EQ(RunC("CD"), "D:\\\r\n");
  EXPECT_EQ(RunC("CD\\NEW"), "");
  EXPECT_EQ(RunC("CD D:"), "D:\\NEW\r\n");
  EXPECT_EQ(RunC("CD \\"), "");
  EXPECT_EQ(RunC("RD NEW"), "");
  EXPECT_EQ(RunC("CD NEW"), "Invalid directory\r\n");
  EXPECT_EQ(RunC("E:"), "");
  EXPECT_EQ(dostest::Dos(0x1900).al(), kDriveE);
  EXPECT_EQ(RunC("d:"), "");
  EXPECT_EQ(dostest::Dos(0x1900).al(), dostest::kDriveD);
}

TEST_F(CommandTest, FileCommandsCopyRenameAndDelete) {
  drive->PutFile("A.TXT", "alpha");
  drive->PutFile("B.TXT", "beta");
  drive->PutFile("C.DAT", "gamma");
  drive->PutFolder("OUT");
  EXPECT_EQ(RunC("COPY A.TXT A2.TXT"), "        1 file(s) copied\r\n");
  EXPECT_EQ(drive->FileBytes("A2.TXT"), "alpha");
  EXPECT_EQ(RunC("COPY *.TXT OUT"), "A.TXT\r\nA2.TXT\r\nB.TXT\r\n        3 file(s) copied\r\n");
  EXPECT_EQ(drive->FileBytes("OUT/B.TXT"), "beta");
  EXPECT_EQ(RunC("COPY C.DAT OUT\\"), "        1 file(s) copied\r\n");
  EXPECT_EQ(drive->FileBytes("OUT/C.DAT"), "gamma");
  EXPECT_EQ(RunC("COPY A.TXT A.TXT"),
            "File cannot be copied onto itself\r\n        0 file(s) copied\r\n");
  EXPECT_EQ(RunC("REN A2.TXT RENAMED.TXT"), "");
  EXPECT_FALSE(drive->FileBytes("A2.TXT"));
  EXPECT_EQ(drive->FileBytes("RENAMED.TXT"), "alpha");
  EXPECT_EQ(RunC("REN RENAMED.TXT B.TXT"), "Duplicate file name or file not found\r\n");
  EXPECT_EQ(RunC("REN OUT\\*.TXT *.BAK"), "");
  EXPECT_EQ(drive->FileBytes("OUT/A.BAK"), "alpha");
  EXPECT_EQ(drive->FileBytes("OUT/B.BAK"), "beta");
  EXPECT_EQ(RunC("DEL OUT\\*.BAK"), "");
  EXPECT_FALSE(drive->FileBytes("OUT/A.BAK"));
  EXPECT_EQ(drive->FileBytes("OUT/C.DAT"), "gamma");
  EXPECT_EQ(RunC("ERASE RENAMED.TXT"), "");
  EXPECT_FALSE(drive->FileBytes("RENAMED.TXT"));
  // A read-only file is refused.
  dostest::DosWithName(0x4301, "B.TXT", 0x01);
  EXPECT_EQ(RunC("DEL B.TXT"), "Access denied\r\n");
  EXPECT_EQ(drive->FileBytes("B.TXT"), "beta");
}

TEST_F(CommandTest, DelOfEveryFileAsksFirst) {
  drive->PutFile("A.TXT", "alpha");
  EXPECT_EQ(RunC("DEL *.*", "n"),
            "All files in directory will be deleted!\r\nAre you sure (Y/N)?n\r\n");
  EXPECT_TRUE(drive->FileBytes("A.TXT"));
  EXPECT_EQ(RunC("DEL *.*", "Y"),
            "All files in directory will be deleted!\r\nAre you sure (Y/N)?Y\r\n");
  EXPECT_FALSE(drive->FileBytes("A.TXT"));
}

// 12-22-26 at 12:00 and 09:05 as DOS stamps them: date (year-1980)<<9 |
// month<<5 | day, time hour<<11 | minute<<5 | seconds/2.
constexpr uint16_t kDec22_2026 = (46 << 9) | (12 << 5) | 22;
constexpr uint16_t kNoon = 12 << 11;
constexpr uint16_t kFivePastNine = (9 << 11) | (5 << 5);

std::string FreeLine() {
  pc::Regs r = dostest::Dos(0x3600);
  char text[64];
  std::snprintf(text, sizeof text, "%30u bytes free\r\n", unsigned(r.ax) * r.bx * r.cx);
  return text;
}

TEST_F(CommandTest, DirListsTheDosWay) {
  drive->PutFile("HELLO.TXT", "Hello, world");
  drive->PutFile("README", std::string(1234, 'r'));
  drive->PutFolder("SUB");
  drive->PutFile("SUB/X.COM", "x");
  Stamp("HELLO.TXT", kDec22_2026, kNoon);
  Stamp("README", kDec22_2026, kFivePastNine);
  Stamp("SUB\\X.COM", kDec22_2026, kNoon);
  std::string listing = RunC("DIR");
  std::string header = " Volume in drive D has no label\r\n Directory of D:\\\r\n\r\n";
  // Entries come in the drive's order; each line is checked.
  EXPECT_EQ(listing.substr(0, header.size()), header);
  EXPECT_NE(listing.find("HELLO    TXT        12 12-22-26  12:00p\r\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("README            1234 12-22-26   9:05a\r\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("SUB          <DIR>     "), std::string::npos) << listing;
  std::string tail = "        3 file(s)       1246 bytes\r\n" + FreeLine();
  EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail) << listing;

  // The dots' stamps are the drive's own; their lines are checked up to them.
  std::string sub = RunC("DIR SUB");
  std::string subHeader = " Volume in drive D has no label\r\n Directory of D:\\SUB\r\n\r\n";
  EXPECT_EQ(sub.substr(0, subHeader.size()), subHeader) << sub;
  EXPECT_NE(sub.find("\n.            <DIR>     "), std::string::npos) << sub;
  EXPECT_NE(sub.find("\n..           <DIR>     "), std::string::npos) << sub;
  std::string subTail =
      "X        COM         1 12-22-26  12:00p\r\n        3 file(s)          1 bytes\r\n" +
      FreeLine();
  EXPECT_EQ(sub.substr(sub.size() - subTail.size()), subTail) << sub;
  EXPECT_EQ(RunC("DIR *.XYZ"),
            " Volume in drive D has no label\r\n Directory of D:\\\r\n\r\nFile not found\r\n");
  EXPECT_EQ(RunC("DIR Q:"), "Invalid drive specification\r\n");
  std::string wide = RunC("DIR /W");
  EXPECT_NE(wide.find("\r\n\r\nHELLO.TXT       README          [SUB]\r\n"), std::string::npos)
      << wide;
  wide = RunC("DIR /W HELLO");
  EXPECT_NE(wide.find("\r\n\r\nHELLO.TXT\r\n"), std::string::npos) << wide;
  EXPECT_NE(wide.find("        1 file(s)         12 bytes\r\n"), std::string::npos) << wide;
}

TEST_F(CommandTest, DirPausesEachPageWithP) {
  for (int i = 0; i < 30; ++i) drive->PutFile("F" + std::to_string(i) + ".TXT", "");
  std::string listing = RunC("DIR /P", "  ");
  size_t pauses = 0;
  for (size_t at = listing.find("Press any key to continue . . .\r\n"); at != std::string::npos;
       at = listing.find("Press any key to continue . . .\r\n", at + 1)) {
    ++pauses;
  }
  // 30 file lines, 21 to a page of 25 rows with the header.
  EXPECT_EQ(pauses, 1u) << listing;
}

TEST_F(CommandTest, SetPathAndPromptChangeTheInterpretersEnvironment) {
  std::string out = Run("",
                        "SET GREETING=hi there\r\nSET\r\nPATH D:\\BIN;Z:\\\r\nPATH\r\nSET "
                        "GREETING=\r\nSET\r\nPATH ;\r\nPATH\r\nEXIT\r\n");
  EXPECT_NE(out.find("\nGREETING=hi there\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("PATH=D:\\BIN;Z:\\\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("No Path\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\nGREETING="), out.rfind("\nGREETING=")) << "listed once, then removed";
  // The environment is the interpreter's own, 256 bytes unless /E: says
  // more: two variables of 80 characters fit beside COMSPEC and PATH, a
  // third does not; with /E:1024 all three do.
  std::string eighty(80, 'x');
  std::string sets =
      "SET A=" + eighty + "\r\nSET B=" + eighty + "\r\nSET C=" + eighty + "\r\nSET\r\n";
  out = Run("", sets);
  EXPECT_NE(out.find("SET C=" + eighty + "\r\nOut of environment space\r\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("\nB=" + eighty), std::string::npos) << out;
  EXPECT_EQ(out.find("\nC="), std::string::npos) << out;
  out = Run("/E:1024", sets);
  EXPECT_EQ(out.find("Out of environment space"), std::string::npos) << out;
  EXPECT_NE(out.find("\nC=" + eighty), std::string::npos) << out;
}

TEST_F(CommandTest, PromptCodesAtTheInteractivePrompt) {
  dostest::DosWithName(0x3900, "SUB");
  std::string out = Run(
      "", "PROMPT [$P]$G$L$B$Q$$$N$_$V$H!\r\nCD SUB\r\nPROMPT $D$T\r\nPROMPT $E[0m$x$\r\nEXIT\r\n");
  EXPECT_NE(out.find("[D:\\]><|=$D\r\nVPC DOS Version 6.22\b \b!CD SUB\r\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("[D:\\SUB]><|=$D\r\nVPC DOS Version 6.22\b \b!PROMPT $D$T\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Tue 12-22-202612:00:00.00PROMPT"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1B[0mEXIT\r\n"), std::string::npos) << out;
}

TEST_F(CommandTest, InteractiveRunShowsThePromptAndEndsAtExit) {
  EXPECT_EQ(Run("", "ECHO hi\r\n\r\nEXIT\r\nECHO not run\r\n"),
            "D:\\>ECHO hi\r\nhi\r\n\r\nD:\\>\r\nD:\\>EXIT\r\n");
  EXPECT_EQ(exitCode, 0);
  // The end of a file of commands ends the interpreter as EXIT does.
  EXPECT_EQ(Run("/K ECHO first", "ECHO second\r\n"), "first\r\nD:\\>ECHO second\r\nsecond\r\n\r\n");
}

// An expanded-memory driver answering 42h and an extended-memory driver
// answering 08h, as MEM asks them.
TEST_F(CommandTest, MemShowsTheLargestProgramAndFreeEmsAndXms) {
  constexpr uint16_t kEmsSegment = 0xE000;
  pc::CopyToMemory(kEmsSegment, 0x0A, "EMMXXXX0", 8);
  pc::BindNative({kEmsSegment, 0x0100}, [](pc::Regs& r) {
    if (r.ah() == 0x42) {
      r.ax = 0;
      r.bx = 5;   // free pages
      r.dx = 64;  // all pages
    }
  });
  pc::SetVector(0x67, {kEmsSegment, 0x0100});
  pc::FarPtr xms = pc::AllocateNativeStub([](pc::Regs& r) {
    if (r.ah() == 0x08) {
      r.ax = 1000;  // largest block, KB
      r.dx = 3000;  // all free, KB
    }
  });
  pc::SetVector(0x2F, pc::AllocateNativeStub([xms](pc::Regs& r) {
                  if (r.ax == 0x4300) r.set_al(0x80);
                  if (r.ax == 0x4310) {
                    r.es = xms.segment;
                    r.bx = xms.offset;
                  }
                }));
  std::string out = RunC("MEM");
  // While it ran the interpreter held its environment block (256 bytes
  // and the block's header paragraph) beyond what is free now.
  pc::Regs r = dostest::Dos(0x4800, 0xFFFF);
  char largest[80];
  std::snprintf(largest, sizeof largest, "%10u largest executable program size\r\n",
                unsigned(r.bx - 17) * 16);
  EXPECT_NE(out.find(largest), std::string::npos) << out;
  EXPECT_NE(
      out.find("\r\n   1048576 bytes total EMS memory\r\n     81920 bytes free EMS memory\r\n"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("\r\n   3072000 bytes available XMS memory\r\n   1024000 largest available "
                     "XMS block\r\n"),
            std::string::npos)
      << out;
}

TEST_F(CommandTest, MemAsksTheMachinesOwnDrivers) {
  pc::InstallExpandedMemory(1024);
  pc::InstallExtendedMemory(2048);
  std::string out = RunC("MEM");
  // 64 pages of 16 KB, none taken; 2048 KB of extended memory, none taken.
  EXPECT_NE(
      out.find("\r\n   1048576 bytes total EMS memory\r\n   1048576 bytes free EMS memory\r\n"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("\r\n   2097152 bytes available XMS memory\r\n   2097152 largest available "
                     "XMS block\r\n"),
            std::string::npos)
      << out;
}

TEST_F(CommandTest, MemLeavesOutDriversThatAreNotThere) {
  std::string out = RunC("MEM");
  EXPECT_NE(out.find("largest executable program size"), std::string::npos) << out;
  EXPECT_EQ(out.find("EMS"), std::string::npos) << out;
  EXPECT_EQ(out.find("XMS"), std::string::npos) << out;
}

}  // namespace
}  // namespace commandtest
