// Every end of a program runs the exit chain, newest procedure first, and
// ends through DOS with the exit code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "pc/bios/keys.h"
#include "pc/core/interrupts.h"
#include "pc/crt/console.h"
#include "pc/runtime/exit.h"
#include "pc/runtime/files.h"
#include "pc/runtime/program.h"
#include "runtime_fixture.h"

namespace rttest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;

// What each exit procedure saw when it ran.
struct Visit {
  char name;
  int exitCode;
  bool errorPending;
  friend bool operator==(const Visit&, const Visit&) = default;
};
std::vector<Visit> g_visits;

void NoteVisit(char name) { g_visits.push_back({name, pc::exitCode, pc::RunTimeErrorPending()}); }

// Three modules chained in the usual way: each saves the procedure before it
// and re-installs it when it runs.
pc::ExitProcedure g_savedA, g_savedB, g_savedC;
void ExitA() {
  pc::exitProc = g_savedA;
  NoteVisit('A');
}
void ExitB() {
  pc::exitProc = g_savedB;
  NoteVisit('B');
}
void ExitC() {
  pc::exitProc = g_savedC;
  NoteVisit('C');
}
void ChainThree() {
  g_savedA = pc::exitProc;
  pc::exitProc = ExitA;
  g_savedB = pc::exitProc;
  pc::exitProc = ExitB;
  g_savedC = pc::exitProc;
  pc::exitProc = ExitC;
}

void EndNormally() { ChainThree(); }
void EndWithHalt() {
  ChainThree();
  pc::Halt(7);
}
void EndWithRunError() {
  ChainThree();
  pc::RunError(pc::kErrorRangeCheck);
}
void EndWithCtrlBreak() {
  ChainThree();
  // Ctrl-Break on the local keyboard; the console acts on it at its next
  // operation.
  pc::QueueKeyStroke(pc::CtrlBreakStroke());
  for (int i = 0; i < 10; ++i) pc::ConsoleKeyPressed();
  ADD_FAILURE() << "the break did not end the program";
}
void EndWithSignal(int signal) {
  ChainThree();
  raise(signal);
  pc::DeliveryPoint();
  ADD_FAILURE() << "the signal did not end the program";
}
void EndWithSigterm() { EndWithSignal(SIGTERM); }
void EndWithSighup() { EndWithSignal(SIGHUP); }
void EndWithSigint() { EndWithSignal(SIGINT); }
void EndWithBadAlloc() {
  ChainThree();
  throw std::bad_alloc();
}
void EndWithUncheckedIoError() {
  ChainThree();
  pc::TextFile file;
  pc::Assign(file, "MISSING.TXT");
  pc::Reset(file);
}
void EndWithDirectDosExit() {
  ChainThree();
  pc::Regs regs;
  regs.ax = 0x4C05;
  pc::MsDos(regs);
}

struct EndCase {
  const char* name;
  void (*main)();
  int level;
  int codeSeen;
  bool errorSeen;
};

class ExitChainTest : public RuntimeTest, public ::testing::WithParamInterface<EndCase> {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    g_visits.clear();
  }
};

TEST_P(ExitChainTest, RunsNewestFirstWithTheEndsCodeAndEndsThroughDos) {
  const EndCase& c = GetParam();
  int level = pc::RunProgram(c.main);
  EXPECT_EQ(level, c.level);
  Visit seen[3] = {{'C', c.codeSeen, c.errorSeen},
                   {'B', c.codeSeen, c.errorSeen},
                   {'A', c.codeSeen, c.errorSeen}};
  EXPECT_THAT(g_visits, ElementsAreArray(seen));
  // DOS's own record of how the program ended (function 4Dh).
  pc::Regs regs;
  regs.ax = 0x4D00;
  pc::MsDos(regs);
  EXPECT_EQ(regs.al(), c.level);
  EXPECT_EQ(pc::exitProc, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ends, ExitChainTest,
                         ::testing::Values(EndCase{"Normal", EndNormally, 0, 0, false},
                                           EndCase{"Halt", EndWithHalt, 7, 7, false},
                                           EndCase{"RunError", EndWithRunError, 201, 201, true},
                                           EndCase{"CtrlBreak", EndWithCtrlBreak, 255, 255, false},
                                           EndCase{"Sigterm", EndWithSigterm, 255, 255, false},
                                           EndCase{"Sigint", EndWithSigint, 255, 255, false},
                                           EndCase{"Sighup", EndWithSighup, 99, 99, false},
                                           EndCase{"OutOfMemory", EndWithBadAlloc, 203, 203, true},
                                           EndCase{"IoError", EndWithUncheckedIoError, 2, 2, true},
                                           EndCase{"DirectDosExit", EndWithDirectDosExit, 5, 5,
                                                   false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// An exit procedure that ends the program again: the chain goes on with the
// new code.
void ExitHaltingAgain() {
  pc::exitProc = g_savedB;
  NoteVisit('B');
  pc::Halt(42);
}
void ExitRaisingError() {
  pc::exitProc = g_savedB;
  NoteVisit('B');
  pc::RunError(pc::kErrorDiskWrite);
}
void HaltWithBReplacedBy(pc::ExitProcedure b) {
  g_savedA = pc::exitProc;
  pc::exitProc = ExitA;
  g_savedB = pc::exitProc;
  pc::exitProc = b;
  g_savedC = pc::exitProc;
  pc::exitProc = ExitC;
  pc::Halt(3);
}
void HaltThenHaltAgain() { HaltWithBReplacedBy(ExitHaltingAgain); }
void HaltThenErrorInChain() { HaltWithBReplacedBy(ExitRaisingError); }

TEST_F(RuntimeTest, HaltInsideAnExitProcedureGoesOnWithTheNewCode) {
  g_visits.clear();
  EXPECT_EQ(pc::RunProgram(HaltThenHaltAgain), 42);
  EXPECT_THAT(g_visits,
              ElementsAre(Visit{'C', 3, false}, Visit{'B', 3, false}, Visit{'A', 42, false}));

  g_visits.clear();
  EXPECT_EQ(pc::RunProgram(HaltThenErrorInChain), 101);
  EXPECT_THAT(g_visits,
              ElementsAre(Visit{'C', 3, false}, Visit{'B', 3, false}, Visit{'A', 101, true}));
}

// A procedure installed while the chain runs runs next; one that does not
// pass the chain on ends it.
void ExitLate() { NoteVisit('L'); }
void ExitInstallingLate() {
  NoteVisit('I');
  pc::exitProc = ExitLate;
}
void ChainInstallingLate() {
  ChainThree();
  g_savedC = ExitInstallingLate;  // C hands over to I, which does not pass on to B
}

TEST_F(RuntimeTest, TheChainRunsWhateverExitProcHoldsUntilNoneIsLeft) {
  g_visits.clear();
  EXPECT_EQ(pc::RunProgram(ChainInstallingLate), 0);
  EXPECT_THAT(g_visits,
              ElementsAre(Visit{'C', 0, false}, Visit{'I', 0, false}, Visit{'L', 0, false}));
}

// The message a pending run-time error leaves on the local screen.
std::string g_printed;
int CaptureOutput(pc::TextFile& file) {
  g_printed.append(reinterpret_cast<const char*>(file.buffer.data()), file.bufferPos);
  file.bufferPos = 0;
  return 0;
}
void CaptureOutputAndFail() {
  pc::Output.inOut = CaptureOutput;
  pc::Output.flush = CaptureOutput;
  pc::RunError(pc::kErrorInvalidPointer);
}
// What the door kit's exit handler does once it has reported the error.
void ExitReportingError() {
  pc::exitCode = 0;
  pc::errorAddr = pc::FarPtr{};
}
void CaptureOutputAndFailReported() {
  pc::exitProc = ExitReportingError;
  CaptureOutputAndFail();
}

TEST_F(RuntimeTest, APendingRunTimeErrorIsPrintedAndAClearedOneIsNot) {
  g_printed.clear();
  EXPECT_EQ(pc::RunProgram(CaptureOutputAndFail), 204);
  EXPECT_THAT(g_printed, MatchesRegex("Runtime error 204 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"));

  g_printed.clear();
  EXPECT_EQ(pc::RunProgram(CaptureOutputAndFailReported), 0);
  EXPECT_EQ(g_printed, "");
}

// Text in video memory, row by row (mode 3, 80 columns).
std::string ScreenRow(int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    text.push_back(char(pc::PeekByte(pc::kColourTextSegment, uint16_t((row * 80 + column) * 2))));
  }
  return text;
}
void WriteAndFail() {
  pc::WriteLine(pc::Output, "hello from Output");
  pc::RunError(pc::kErrorDivisionByZero);
}

TEST_F(RuntimeTest, OutputAndTheErrorMessageShowOnTheLocalScreen) {
  EXPECT_EQ(pc::RunProgram(WriteAndFail), 200);
  std::string screen;
  for (int row = 0; row < 25; ++row) screen += ScreenRow(row) + "\n";
  EXPECT_THAT(screen, ::testing::HasSubstr("hello from Output"));
  EXPECT_THAT(screen, ::testing::ContainsRegex("Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\\."));
}

// The address a run-time error reports is where it was raised.
pc::FarPtr g_raisedAt;
void ExitKeepingAddress() { g_raisedAt = pc::errorAddr; }
[[gnu::noinline]] void RaiseHere() { pc::RunError(pc::kErrorRangeCheck); }
void RaiseAndKeepAddress() {
  pc::exitProc = ExitKeepingAddress;
  RaiseHere();
}

TEST_F(RuntimeTest, TheErrorAddressIsTheRaisingCodesOffsetInTheImage) {
  pc::RunProgram(RaiseAndKeepAddress);
  uint32_t offset = uint32_t(g_raisedAt.segment) << 16 | g_raisedAt.offset;
  pc::FarPtr function = pc::CodeAddressOf(reinterpret_cast<const void*>(RaiseHere));
  uint32_t start = uint32_t(function.segment) << 16 | function.offset;
  EXPECT_GT(offset, start);
  EXPECT_LT(offset, start + 64);  // inside the small function that raised it
}

}  // namespace
}  // namespace rttest

namespace rttest {
namespace {

// A stop request waits for the main line: not inside a section with
// interrupts disabled, not inside an interrupt handler.
void SigtermInsideGuardedSection() {
  ChainThree();
  {
    pc::InterruptGuard guard;
    raise(SIGTERM);
    pc::DeliveryPoint();
    NoteVisit('G');
  }
  NoteVisit('X');  // not reached: the guard's end is the first main-line point
}
constexpr uint8_t kSomeServiceInterrupt = 0x60;
void HaltInsideInterruptHandler() {
  ChainThree();
  pc::SetVector(kSomeServiceInterrupt, pc::AllocateNativeStub([](pc::Regs&) { pc::Halt(9); }));
  pc::Regs regs;
  pc::CallInterrupt(kSomeServiceInterrupt, regs);
}
bool g_interruptsOnInChain;
void ExitNotingInterruptFlag() { g_interruptsOnInChain = pc::InterruptsEnabled(); }
void HaltInsideInterruptHandlerNoted() {
  pc::exitProc = ExitNotingInterruptFlag;
  HaltInsideInterruptHandler();
}

TEST_F(RuntimeTest, AStopRequestWaitsForTheMainLine) {
  g_visits.clear();
  EXPECT_EQ(pc::RunProgram(SigtermInsideGuardedSection), 255);
  EXPECT_THAT(g_visits, ElementsAre(Visit{'G', 0, false}, Visit{'C', 255, false},
                                    Visit{'B', 255, false}, Visit{'A', 255, false}));
}

TEST_F(RuntimeTest, AnEndInsideAnInterruptHandlerRunsTheChainWithInterruptsEnabled) {
  g_interruptsOnInChain = false;
  EXPECT_EQ(pc::RunProgram(HaltInsideInterruptHandlerNoted), 9);
  EXPECT_TRUE(g_interruptsOnInChain);
  EXPECT_FALSE(pc::TheCpu().delivering);
}

}  // namespace
}  // namespace rttest

namespace rttest {
namespace {

// Input reads a line typed on the local keyboard, echoed, with Backspace.
std::string g_typed;
void ReadTypedLine() {
  for (uint8_t ch : std::string("ab")) pc::QueueKeyStroke(pc::StrokeForChar(ch, 0));
  pc::QueueKeyStroke(pc::StrokeForKey(pc::PcKey::kBackspace, 0));
  pc::QueueKeyStroke(pc::StrokeForKey(pc::PcKey::kF1, 0));
  pc::QueueKeyStroke(pc::StrokeForChar('c', 0));
  pc::QueueKeyStroke(pc::StrokeForKey(pc::PcKey::kEnter, 0));
  g_typed = pc::ReadLine(pc::Input);
}

TEST_F(RuntimeTest, InputReadsAnEchoedLineFromTheKeyboard) {
  g_typed.clear();
  EXPECT_EQ(pc::RunProgram(ReadTypedLine), 0);
  EXPECT_EQ(g_typed, "ac");
  EXPECT_EQ(ScreenRow(0), "ac" + std::string(78, ' '));
}

}  // namespace
}  // namespace rttest
