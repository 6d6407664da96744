// The output path: what reaches the caller's line and the local screen.
#include "doorkit/output/output.h"

#include <gtest/gtest.h>

#include <string>

#include "console/shared_text_file.h"
#include "doorkit/session.h"
#include "pc/bios/bios_data.h"
#include "pc/core/memory.h"
#include "pc/runtime/standard_files.h"
#include "pc/runtime/text_file.h"
#include "tests/support/door/door_fixture.h"

namespace {

class OutputPath : public ::testing::Test {
 protected:
  void SetUp() override {
    BootDoorMachine(LocalSeconds(12, 0, 0));
    UseScriptedLine();
    DoorSession.carrierCheck = true;
    DoorSession.ansiEnabled = true;
  }
};

TEST_F(OutputPath, SameExpandedBytesGoToBothSides) {
  WriteText(PString("|14Hi@X0Cyo"));
  EXPECT_EQ(scriptedLine.sent, "\x1b[0;1;33mHi\x1b[0m\x1b[1;31myo");
  EXPECT_EQ(ScreenRow(1).substr(0, 5), "Hiyo ");
  EXPECT_EQ(ScreenAttr(1, 1), 0x0E);  // yellow
  EXPECT_EQ(ScreenAttr(3, 1), 0x0C);  // light red
}

TEST_F(OutputPath, QuietLocalDropsBellsOnBothSides) {
  DoorSession.quietLocal = true;
  WriteText(PString("a\ab"));
  EXPECT_EQ(scriptedLine.sent, "ab");
  EXPECT_EQ(ScreenRow(1).substr(0, 3), "ab ");
}

TEST_F(OutputPath, ExpansionFlagsAreHonoured) {
  DoorSession.expandPipeCodes = false;
  WriteText(PString("|07"));
  EXPECT_EQ(scriptedLine.sent, "|07");
  scriptedLine.sent.clear();
  DoorSession.expandPipeCodes = true;
  DoorSession.expandColourCodes = false;
  WriteText(PString("@X07|07"));
  EXPECT_EQ(scriptedLine.sent, "@X07\x1b[0;37m");
}

TEST_F(OutputPath, WriteLineEndIsCutAt255Bytes) {
  struct Case {
    size_t length;
    std::string end;
  } cases[] = {{253, "\r\n"}, {254, "\r"}, {255, ""}};
  for (const Case& c : cases) {
    scriptedLine.sent.clear();
    WriteLine(PString(std::string(c.length, 'x')));
    EXPECT_EQ(scriptedLine.sent, std::string(c.length, 'x') + c.end) << c.length;
  }
  // The cut applies to the expanded text: 3 bytes that grow to 255.
  scriptedLine.sent.clear();
  std::string codes;
  for (int i = 0; i < 37; ++i) codes += "|07";
  WriteLine(PString(codes));
  EXPECT_EQ(scriptedLine.sent.size(), 255u);
}

TEST_F(OutputPath, ColourSendersFollowAnsi) {
  SetColour(1);
  SetColour(8);
  EXPECT_EQ(scriptedLine.sent, "\x1b[0;34m\x1b[0;1;30m");
  scriptedLine.sent.clear();
  DoorSession.ansiEnabled = false;
  SetColour(1);
  SetPipeColour(7, 0);
  EXPECT_EQ(scriptedLine.sent, "");
  ClearScreen();
  NewLine();
  SendSaveCursor();
  SendRestoreCursor();
  EXPECT_EQ(scriptedLine.sent, "\x1b[2J\x1b[H\r\n\x1b[s\x1b[u");
}

// A VT-style terminal leaves the cursor where it was on "\e[2J": the
// caller gets the home too. The local screen is cleared with its cursor
// home by the erase alone.
TEST_F(OutputPath, ClearScreenHomesTheCallersCursor) {
  WriteText(PString("\x1b[12;40Hsome text"));
  scriptedLine.sent.clear();
  ClearScreen();
  EXPECT_EQ(scriptedLine.sent, "\x1b[2J\x1b[H");
  EXPECT_EQ(ScreenRow(12), std::string(80, ' '));
  EXPECT_EQ(CursorScreenColumn(), 1);
  EXPECT_EQ(CursorScreenRow(), 1);
  WriteText(PString("top"));
  EXPECT_EQ(ScreenRow(1).substr(0, 4), "top ");

  scriptedLine.sent.clear();
  DoorSession.localMode = true;
  ClearScreen();
  EXPECT_EQ(scriptedLine.sent, "");  // a local visit sends nothing
}

TEST_F(OutputPath, PipeColourWorksWithPipeCodesOff) {
  DoorSession.expandPipeCodes = false;
  SetPipeColour(7, 0);
  EXPECT_EQ(scriptedLine.sent, "\x1b[0;37m\x1b[40m");
  EXPECT_FALSE(DoorSession.expandPipeCodes);
}

TEST_F(OutputPath, LostCarrierEndsEvenAnEmptyWrite) {
  scriptedLine.carrier = false;
  EXPECT_EQ(ExitLevelOf([] { WriteText(PString()); }), 99);
  EXPECT_EQ(scriptedLine.sent, "");
  EXPECT_NE(ScreenRow(1).find("No carrier..., Exiting with error level 99."), std::string::npos);
}

TEST_F(OutputPath, WithCarrierAnEmptyWriteDoesNothing) {
  WriteText(PString());
  EXPECT_EQ(scriptedLine.sent, "");
  EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
}

TEST_F(OutputPath, LocalModeNeverTouchesThePort) {
  DoorSession.localMode = true;
  DoorSession.carrierCheck = false;
  scriptedLine.carrier = false;
  scriptedLine.incoming = {'x'};
  WriteLine(PString("hello"));
  PurgeAll();
  EXPECT_EQ(scriptedLine.sent, "");
  EXPECT_EQ(scriptedLine.receiveFlushes + scriptedLine.transmitFlushes, 0);
  EXPECT_EQ(ScreenRow(1).substr(0, 6), "hello ");
}

TEST_F(OutputPath, FlushInputEmptiesKeyboardBufferAndReceiveSide) {
  // Two keys typed ahead, straight into the BIOS buffer.
  pc::SetBdaWord(pc::kBdaKeyBuffer, 0x1E61);
  pc::SetBdaWord(pc::kBdaKeyBuffer + 2, 0x3062);
  pc::SetBdaWord(pc::kBdaKeyHead, pc::kBdaKeyBuffer);
  pc::SetBdaWord(pc::kBdaKeyTail, pc::kBdaKeyBuffer + 4);
  scriptedLine.incoming = {'x', 'y'};
  FlushInput();
  EXPECT_EQ(pc::BdaWord(pc::kBdaKeyHead), pc::BdaWord(pc::kBdaKeyTail));
  EXPECT_TRUE(scriptedLine.incoming.empty());
  EXPECT_EQ(scriptedLine.receiveFlushes, 1);
  PurgeOutput();
  EXPECT_EQ(scriptedLine.transmitFlushes, 1);
}

}  // namespace

namespace {

TEST_F(OutputPath, DosConsoleModeWritesEachByteThroughTheFastConsoleService) {
  DoorSession.localOutputMode = kLocalOutputDosConsole;
  WriteText(PString("\x1b[5;5Hx"));
  // No ANSI driver behind DOS here: the sequence shows as characters.
  EXPECT_EQ(ScreenRow(1).substr(0, 8), "\x1b[5;5Hx ");
  EXPECT_EQ(scriptedLine.sent, "\x1b[5;5Hx");
}

TEST_F(OutputPath, UnknownLocalModeWritesNothingLocally) {
  DoorSession.localOutputMode = 2;
  WriteText(PString("abc"));
  EXPECT_EQ(ScreenRow(1), std::string(80, ' '));
  EXPECT_EQ(scriptedLine.sent, "abc");
}

TEST_F(OutputPath, SelectInternalEmulatorClosesTheConsoleFile) {
  DoorSession.localOutputMode = kLocalOutputDosConsole;
  pc::AssignConsole(DoorSession.consoleFile);
  pc::Rewrite(DoorSession.consoleFile);
  ASSERT_EQ(TextFileState(DoorSession.consoleFile), kTextStateOutput);
  SelectInternalEmulator();
  EXPECT_EQ(DoorSession.localOutputMode, kLocalOutputEmulator);
  EXPECT_EQ(TextFileState(DoorSession.consoleFile), kTextStateClosed);
}

}  // namespace
