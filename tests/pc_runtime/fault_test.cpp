// Host faults end the program as run-time errors, in a real child process:
// the exit chain still runs (its procedure writes a file through DOS, as the
// door kit writes the drop file back) and the process ends with the error's
// number as its exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>

#include "pc/crt/console.h"
#include "pc/runtime/files.h"
#include "pc/runtime/program.h"
#include "runtime_fixture.h"

namespace rttest {
namespace {

// Written by the exit procedure: the exit code and whether an error is pending.
constexpr const char* kChainFile = "CHAIN.RAN";

void ExitWritingFile() {
  pc::RecordFile file;
  pc::Assign(file, kChainFile);
  pc::Rewrite(file, 2);
  uint8_t seen[2] = {uint8_t(pc::exitCode), uint8_t(pc::RunTimeErrorPending())};
  pc::WriteRecord(file, seen);
  pc::Close(file);
}

volatile int g_zero = 0;
volatile int g_dividend = 1000;
volatile int g_sink = 0;
volatile uintptr_t g_badAddress = 16;
volatile bool g_keepGoing = true;

__attribute__((no_sanitize("integer-divide-by-zero"))) void DivideByZero() {
  pc::exitProc = ExitWritingFile;
  g_sink = g_dividend / g_zero;
}

int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = char(depth);
  if (g_keepGoing) return Recurse(depth + 1) + frame[0];
  return frame[0];
}
void OverflowTheStack() {
  pc::exitProc = ExitWritingFile;
  g_sink = Recurse(0);
}

void WriteThroughBadPointer() {
  pc::exitProc = ExitWritingFile;
  *reinterpret_cast<volatile int*>(g_badAddress) = 1;
}

void RunOutOfMemory() {
  pc::exitProc = ExitWritingFile;
  constexpr size_t kMoreThanTheHostHas = size_t(1) << 46;
  char* block = new char[kMoreThanTheHostHas];
  g_sink = block[0];
  delete[] block;
}

// A fault in one exit procedure: the ones after it still run.
pc::ExitProcedure g_savedBeforeFaulting;
__attribute__((no_sanitize("integer-divide-by-zero"))) void ExitDividingByZero() {
  pc::exitProc = g_savedBeforeFaulting;
  g_sink = g_dividend / g_zero;
}
void HaltWithAFaultingExitProcedure() {
  pc::exitProc = ExitWritingFile;
  g_savedBeforeFaulting = pc::exitProc;
  pc::exitProc = ExitDividingByZero;
  pc::Halt(5);
}

struct FaultCase {
  const char* name;
  void (*main)();
  int level;
};

class FaultTest : public RuntimeTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, EndsThroughTheChainWithTheErrorsLevel) {
  const FaultCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (c.main == RunOutOfMemory)
    GTEST_SKIP() << "the address sanitizer refuses such a request itself";
#endif
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(pc::RunProgram(c.main));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), c.level);
  EXPECT_EQ(HostFile(kChainFile), std::string({char(c.level), 1}));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Values(FaultCase{"DivisionByZero", DivideByZero, 200},
                                           FaultCase{"StackOverflow", OverflowTheStack, 202},
                                           FaultCase{"OutOfMemory", RunOutOfMemory, 203},
                                           FaultCase{"BadPointer", WriteThroughBadPointer, 204},
                                           FaultCase{"InAnExitProcedure",
                                                     HaltWithAFaultingExitProcedure, 200}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The host asks a program that waits for a key to stop: it ends through the
// chain with the signal's level.
int g_readyPipe = -1;
void WaitForAKeyForever() {
  pc::exitProc = ExitWritingFile;
  char ready = 1;
  if (write(g_readyPipe, &ready, 1) != 1) _exit(1);
  for (;;) pc::ConsoleReadKey();
}

struct StopCase {
  const char* name;
  int signal;
  int level;
};

class StopSignalTest : public RuntimeTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopSignalTest, EndsAWaitingProgramThroughTheChain) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    g_readyPipe = ready[1];
    _exit(pc::RunProgram(WaitForAKeyForever));
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(child, GetParam().signal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), GetParam().level);
  EXPECT_EQ(HostFile(kChainFile), std::string({char(GetParam().level), 0}));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(StopCase{"Sigterm", SIGTERM, 255},
                                           StopCase{"Sighup", SIGHUP, 99}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace rttest
