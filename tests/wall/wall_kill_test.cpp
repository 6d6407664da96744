// A visit killed (SIGKILL) right after any one of its DOS calls, as a
// power cut or kill -9 would stop it: the wall on the host is at every
// moment the old one or the new one, whole, and the next visit never puts
// a half-made replacement in its place. Each visit runs in a child process
// of its own, with int 21h and the machine's replace service on int 2Fh
// chained through a counter that kills the child after its Nth call.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/core/interrupts.h"
#include "pc/dos/guest_strings.h"
#include "tests/support/door/door_fixture.h"
#include "tests/support/wall/wall_fixture.h"
#include "tests/wall/wall_reader.h"
#include "wall/wall.h"

namespace {

namespace fs = std::filesystem;

const std::string kDefault(kDefaultWallLine);
const std::string kTyped = "new line";

constexpr uint8_t kMultiplexServices = 0xDA;  // the machine's own, on int 2Fh

// One DOS call as the visit made it.
struct DosCall {
  uint8_t vector = 0;
  uint16_t ax = 0;  // on entry
  uint16_t bx = 0;
  std::string name;  // DS:DX, where the call names a file
  bool failed = false;
  uint16_t result = 0;  // AX on return
};

std::string Describe(const DosCall& call) {
  char text[80];
  snprintf(text, sizeof text, "int %02Xh AX=%04Xh BX=%u %s -> %s %04Xh", call.vector, call.ax,
           call.bx, call.name.c_str(), call.failed ? "error" : "ok", call.result);
  return text;
}

bool NamesAFile(uint8_t vector, uint16_t ax) {
  if (vector == 0x2F) return ax == 0xDA01;  // the replace
  switch (ax >> 8) {
    case 0x3C:  // create
    case 0x3D:  // open
    case 0x41:  // delete
    case 0x56:  // rename
    case 0x5B:  // create new
      return true;
    default:
      return false;
  }
}

struct CallWatch {
  pc::FarPtr dos{};
  pc::FarPtr multiplex{};
  int killAfter = 0;  // 0: never
  std::vector<DosCall> calls;
};
CallWatch watch;

void WatchCall(uint8_t vector, pc::FarPtr next, pc::Regs& regs) {
  DosCall call;
  call.vector = vector;
  call.ax = regs.ax;
  call.bx = regs.bx;
  if (NamesAFile(vector, regs.ax)) call.name = pc::ReadAsciiz(regs.ds, regs.dx).value_or("?");
  pc::CallFar(next, regs);
  call.failed = regs.carry();
  call.result = regs.ax;
  watch.calls.push_back(call);
  if (int(watch.calls.size()) == watch.killAfter) raise(SIGKILL);
}

// Chains the counter in front of DOS and of the machine's file services.
void WatchDosCalls(int killAfter) {
  watch = CallWatch{};
  watch.killAfter = killAfter;
  watch.dos = pc::GetVector(0x21);
  watch.multiplex = pc::GetVector(0x2F);
  pc::SetVector(0x21, pc::AllocateNativeStub([](pc::Regs& r) { WatchCall(0x21, watch.dos, r); }));
  pc::SetVector(0x2F, pc::AllocateNativeStub([](pc::Regs& r) {
                  if (r.ah() != kMultiplexServices) return pc::CallFar(watch.multiplex, r);
                  WatchCall(0x2F, watch.multiplex, r);
                }));
}

void Visit() {
  LoadWall();
  ShowWall();
  AddWallLine();
}

// A whole visit in this process, every DOS call recorded.
std::vector<DosCall> TracedVisit(const WallFolder& folder) {
  BootWallMachine(folder, kTyped + "{Enter}");
  WatchDosCalls(0);
  EXPECT_EQ(ExitLevelOf(Visit), -1);
  return watch.calls;
}

// A visit in a child process, killed after its Nth DOS call; true when it
// was.
bool VisitKilledAfterCall(const WallFolder& folder, int n) {
  pid_t child = fork();
  if (child == 0) {
    BootWallMachine(folder, kTyped + "{Enter}");
    WatchDosCalls(n);
    ExitLevelOf(Visit);
    _exit(0);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The folder as the visit finds it: the wall (atomically put there, so a
// reader never misses it), or none; no lock file, no temporary file.
void ResetFolder(const WallFolder& folder, const std::optional<std::string>& wall) {
  fs::remove(folder.File("GLYPHRAC.LCK"));
  fs::remove(folder.File("GLYPHRAC.$$$"));
  if (!wall) {
    fs::remove(folder.File("GLYPHRAC.DAT"));
    return;
  }
  std::string staged = folder.File("staged").string();
  std::FILE* out = std::fopen(staged.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(wall->data(), 1, wall->size(), out);
  std::fclose(out);
  ASSERT_EQ(std::rename(staged.c_str(), folder.File("GLYPHRAC.DAT").c_str()), 0);
}

// What the next visit loads, as bytes of the wall file.
std::string LoadedByTheNextVisit(const WallFolder& folder) {
  BootWallMachine(folder, "{Enter}");
  EXPECT_EQ(ExitLevelOf(LoadWall), -1);
  std::vector<std::string> lines;
  for (const WallLine& line : WallLines) lines.emplace_back(line.view());
  return WallBytes(lines);
}

std::vector<std::string> Lines(const std::string& first, int count, const std::string& last = {}) {
  std::vector<std::string> lines(count, first);
  if (!last.empty()) lines.push_back(last);
  return lines;
}

TEST(WallKill, KilledAfterAnyDosCallTheWallIsTheOldOrTheNewOne) {
  WallFolder folder;
  std::vector<std::string> oldLines;
  for (int i = 1; i <= 10; ++i) oldLines.push_back("old line " + std::to_string(i));
  const std::string oldWall = WallBytes(oldLines);
  std::vector<std::string> newLines(oldLines.begin() + 1, oldLines.end());
  newLines.push_back(kTyped);
  const std::string newWall = WallBytes(newLines);

  ResetFolder(folder, oldWall);
  WallReader reader(folder.File("GLYPHRAC.DAT"));
  ASSERT_TRUE(reader.started());

  std::vector<DosCall> calls = TracedVisit(folder);
  EXPECT_EQ(folder.ReadWall(), newWall);
  ASSERT_FALSE(calls.empty());
  for (int n = 1; n <= int(calls.size()); ++n) {
    const std::string after =
        "killed after call " + std::to_string(n) + ", " + Describe(calls[n - 1]);
    ResetFolder(folder, oldWall);
    ASSERT_TRUE(VisitKilledAfterCall(folder, n)) << after << ": the visit was not killed there";
    std::string left = folder.ReadWall();
    bool oldOrNew = left == oldWall || left == newWall;
    EXPECT_TRUE(oldOrNew) << after << ": the wall is\n" << left;
    if (!oldOrNew) continue;
    EXPECT_EQ(LoadedByTheNextVisit(folder), left) << after;
    EXPECT_EQ(folder.ReadWall(), left) << after;
  }

  WallReader::Counts seen = reader.Stop();
  EXPECT_GT(seen.reads, 0);
  EXPECT_EQ(seen.missing, 0) << "of " << seen.reads << " reads";
  EXPECT_EQ(seen.broken, 0) << "of " << seen.reads << " reads";
}

TEST(WallKill, FirstVisitKilledAfterAnyDosCallLeavesTheDefaultWall) {
  WallFolder folder;
  const std::string defaults = WallBytes(Lines(kDefault, 10));
  const std::string added = WallBytes(Lines(kDefault, 9, kTyped));

  ResetFolder(folder, std::nullopt);
  std::vector<DosCall> calls = TracedVisit(folder);
  EXPECT_EQ(folder.ReadWall(), added);
  ASSERT_FALSE(calls.empty());
  for (int n = 1; n <= int(calls.size()); ++n) {
    const std::string after =
        "killed after call " + std::to_string(n) + ", " + Describe(calls[n - 1]);
    ResetFolder(folder, std::nullopt);
    ASSERT_TRUE(VisitKilledAfterCall(folder, n)) << after << ": the visit was not killed there";
    bool missing = !fs::exists(folder.File("GLYPHRAC.DAT"));
    std::string left = folder.ReadWall();
    EXPECT_TRUE(missing || left == defaults || left == added) << after << ": the wall is\n" << left;
    std::string loaded = LoadedByTheNextVisit(folder);
    EXPECT_TRUE(loaded == defaults || loaded == added) << after << ": the next visit loads\n"
                                                       << loaded;
    EXPECT_EQ(folder.ReadWall(), loaded) << after;
  }
}

// The new wall is on the disk before it takes the old one's place, and the
// old one is never deleted or renamed away first.
TEST(WallKill, TheNewWallIsCommittedBeforeItReplacesTheOld) {
  WallFolder folder;
  ResetFolder(folder, WallBytes(Lines("old", 10)));
  std::vector<DosCall> calls = TracedVisit(folder);
  std::string trace;
  for (const DosCall& call : calls) trace += Describe(call) + "\n";
  SCOPED_TRACE(trace);
  int replace = -1;
  for (int i = 0; i < int(calls.size()); ++i) {
    const DosCall& call = calls[i];
    if (call.vector == 0x2F && call.ax == 0xDA01) replace = i;
    EXPECT_FALSE(call.ax >> 8 == 0x41 && call.name == "GLYPHRAC.DAT") << "the wall deleted";
    EXPECT_FALSE(call.ax >> 8 == 0x56) << "a rename";
  }
  ASSERT_GE(replace, 0) << "no replace";
  EXPECT_FALSE(calls[replace].failed);
  EXPECT_EQ(calls[replace].name, "GLYPHRAC.$$$");
  // The temporary file's handle, from its creation as a new file.
  int created = -1;
  for (int i = 0; i < replace; ++i) {
    if (calls[i].ax >> 8 == 0x5B && calls[i].name == "GLYPHRAC.$$$" && !calls[i].failed) {
      created = i;
    }
  }
  ASSERT_GE(created, 0) << "the temporary file not made as a new file";
  uint16_t handle = calls[created].result;
  int lastWrite = -1, commit = -1, close = -1;
  for (int i = created + 1; i < replace; ++i) {
    if (calls[i].bx != handle) continue;
    uint8_t function = uint8_t(calls[i].ax >> 8);
    if (function == 0x40) lastWrite = i;
    if (function == 0x68 && !calls[i].failed) commit = i;
    if (function == 0x3E) close = i;
  }
  EXPECT_GT(lastWrite, created);
  EXPECT_GT(commit, lastWrite) << "no commit after the last write";
  EXPECT_GT(close, commit);
}

}  // namespace
