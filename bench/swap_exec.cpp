// The door's swap round trip (out to EMS, XMS or a swap file and back) as
// SwapExec runs it around a child that ends at once, for the door's real
// image (its block from the PSP up, as the machine loads it) and for a
// 500 KB one; beside each, measured in the same iterations, a memcpy of the
// same bytes out and back and a host file of them written and read back in
// the swap file's folder. Then the time from Alt-J's shell start to the
// command interpreter's first key read (its prompt on the screen), beside a
// bare boot of the machine with the door loaded and a start of the
// interpreter without swapping.
//
// Each benchmark's time is the machine's figure (manual time); the counters
// give the floors in microseconds and the ratios to them (x_: the machine's
// time over the floor's). Run with
// --benchmark_repetitions=N for medians.
#include "shell/swap_exec.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/drive_host_folder.h"
#include "pc/boot.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/dos/dos.h"
#include "pc/dos/native_program.h"
#include "shell/comspec.h"
#include "shell/env_table.h"
#include "shell/swap_space.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kParagraphBytes = 16;
constexpr uint32_t kSmallImageBytes = 500 * 1024;
constexpr uint8_t kDosResize = 0x4A;
constexpr uint8_t kKeyboardVector = 0x16;
constexpr const char* kNopProgram = "Z:\\NOP.COM";

// The child of each round trip: it ends at once. On the first it looks
// where the swap file should be (kept out of the timed ones).
std::string swapFolderToCheck;
bool swapFileSeen = false;
uint8_t NopMain(uint16_t) {
  if (!swapFolderToCheck.empty()) swapFileSeen = !std::filesystem::is_empty(swapFolderToCheck);
  return 0;
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// A folder of the benchmark's own, the swap file's, under TMPDIR (else
// /tmp) on C: (the host root). Its name is a valid DOS name (8 characters),
// as TMP's folders must be.
struct BenchFolder {
  std::string path;
  BenchFolder() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/swXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data())) path = std::filesystem::canonical(name.data()).string();
  }
  ~BenchFolder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string DosName() const {
    std::string name = "C:" + path;
    for (char& c : name)
      if (c == '/') c = '\\';
    return name;
  }
};

// The machine as the door runs on it: C: on the host root, the door loaded
// with the whole of conventional memory, the shell's state fresh.
void BootDoor(const BenchFolder& folder) {
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  pc::BootMachine(config);
  pc::ServeNativeProgram("NOP.COM", NopMain);
  pc::LoadProgram({"GLYPHRAC.EXE"}, {"COMSPEC=Z:\\COMMAND.COM", "PATH=Z:\\",
                                     "TMP=" + folder.DosName(), "PROMPT=$P$G"});
  InitEnvTable();
  InitComspec();
}

// The door's block in bytes, from its PSP up.
uint32_t DoorImageBytes() {
  uint16_t psp = pc::CurrentPsp();
  return uint32_t(pc::PeekWord(uint16_t(psp - 1), 3)) * kParagraphBytes;
}

bool ShrinkDoor(uint32_t bytes) {
  pc::Regs r;
  r.set_ah(kDosResize);
  r.es = pc::CurrentPsp();
  r.bx = uint16_t(bytes / kParagraphBytes);
  pc::MsDos(r);
  return !r.carry();
}

// The plain host's way of putting the bytes away and getting them back.
void MemcpyRoundTrip(std::vector<uint8_t>& image, std::vector<uint8_t>& away) {
  std::memcpy(away.data(), image.data(), image.size());
  benchmark::ClobberMemory();
  std::memcpy(image.data(), away.data(), image.size());
  benchmark::ClobberMemory();
}

bool HostFileRoundTrip(const std::string& path, std::vector<uint8_t>& image) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, image.data(), image.size()) == ssize_t(image.size()) &&
            lseek(fd, 0, SEEK_SET) == 0 &&
            read(fd, image.data(), image.size()) == ssize_t(image.size());
  close(fd);
  unlink(path.c_str());
  return ok;
}

struct Method {
  const char* name;
  uint16_t flags;
};
const Method kMethods[] = {{"EMS", kSwapEms}, {"XMS", kSwapXms}, {"file", kSwapFile}};

// state.range(0): the method; state.range(1): 0 the door's real image, 1
// the 500 KB one.
void BM_SwapRoundTrip(benchmark::State& state) {
  const Method& method = kMethods[state.range(0)];
  BenchFolder folder;
  BootDoor(folder);
  if (state.range(1) == 1 && !ShrinkDoor(kSmallImageBytes)) {
    state.SkipWithError("the door's block cannot be shrunk");
    return;
  }
  const uint32_t bytes = DoorImageBytes();
  std::vector<uint8_t> image(bytes, 0x5A), away(bytes);
  const std::string floorFile = folder.path + "/floor.swp";
  double swapUs = 0, memcpyUs = 0, fileUs = 0;
  if (method.flags == kSwapFile) {
    swapFolderToCheck = folder.path;
    swapFileSeen = false;
    SwapExec(PString(kNopProgram), PString(), method.flags, kAlwaysSwap, true);
    swapFolderToCheck.clear();
    if (!swapFileSeen) {
      state.SkipWithError("the swap file is not in TMP");
      return;
    }
  }
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    uint16_t result = SwapExec(PString(kNopProgram), PString(), method.flags, kAlwaysSwap, true);
    Clock::time_point swapped = Clock::now();
    if (result != 0 || swapSpace.record.method != 1 << state.range(0)) {
      state.SkipWithError(("SwapExec gave " + std::to_string(result)).c_str());
      return;
    }
    MemcpyRoundTrip(image, away);
    Clock::time_point copied = Clock::now();
    if (!HostFileRoundTrip(floorFile, image)) {
      state.SkipWithError("the host file cannot be written");
      return;
    }
    Clock::time_point filed = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(swapped - start).count());
    swapUs += Microseconds(swapped - start);
    memcpyUs += Microseconds(copied - swapped);
    fileUs += Microseconds(filed - copied);
  }
  const double n = double(state.iterations());
  state.counters["bytes"] = bytes;
  state.counters["memcpy_us"] = memcpyUs / n;
  state.counters["hostfile_us"] = fileUs / n;
  state.counters["x_memcpy"] = swapUs / memcpyUs;
  state.counters["x_hostfile"] = swapUs / fileUs;
  state.SetLabel(method.name);
}
BENCHMARK(BM_SwapRoundTrip)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"method", "small"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Int 16h for the interpreter: its first key read (not a look whether one
// is there) is the moment its prompt stands on the screen; it then gets
// EXIT and Enter.
struct KeyFeed {
  Clock::time_point firstRead{};
  bool read = false;
  std::string keys;
  bool promptShown = false;  // the prompt's words in video memory then
};
constexpr uint16_t kTextSegment = 0xB800;
constexpr uint16_t kTextCells = 80 * 25;
constexpr const char* kPromptWords = "to return";

bool ScreenShows(const std::string& words) {
  std::string text;
  for (uint16_t cell = 0; cell < kTextCells; ++cell)
    text.push_back(char(pc::PeekByte(kTextSegment, uint16_t(cell * 2))));
  return text.find(words) != std::string::npos;
}
KeyFeed feed;

void FeedKeys(pc::Regs& r) {
  constexpr uint8_t kRead = 0x00, kCheck = 0x01, kExtendedRead = 0x10, kExtendedCheck = 0x11;
  uint8_t function = r.ah();
  if (function == kRead || function == kExtendedRead || function == kCheck ||
      function == kExtendedCheck) {
    bool check = function == kCheck || function == kExtendedCheck;
    if (!feed.read && !check) {
      feed.read = true;
      feed.firstRead = Clock::now();
      feed.promptShown = ScreenShows(kPromptWords);
    }
    r.set_zero(feed.keys.empty());
    r.ax = feed.keys.empty() ? 0 : uint8_t(feed.keys.front());
    if (!check && !feed.keys.empty()) feed.keys.erase(0, 1);
    return;
  }
  r.ax = 0;  // the shift states: none
}

// Runs the interpreter as `run` starts it, to its first key read; false when
// it never asked for one.
template <typename Run>
bool TimeToPrompt(Run run, Clock::duration& took) {
  feed = KeyFeed{};
  feed.keys = "EXIT\r";
  Clock::time_point start = Clock::now();
  run();
  took = feed.firstRead - start;
  return feed.read;
}

void BM_AltJToPrompt(benchmark::State& state) {
  BenchFolder folder;
  double bootUs = 0, directUs = 0;
  for (auto _ : state) {
    Clock::time_point bootStart = Clock::now();
    BootDoor(folder);
    bootUs += Microseconds(Clock::now() - bootStart);
    pc::SetVector(kKeyboardVector, pc::AllocateNativeStub(FeedKeys, "benchmark keys"));
    PutEnvVar(PString("PROMPT=Type \"EXIT\" to return$_$p$g"));
    Clock::duration took{};
    if (!TimeToPrompt([] { RunShellCommand(PString()); }, took) || !feed.promptShown) {
      state.SkipWithError("the interpreter asked for no key after its prompt");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    // The interpreter started with no swap, beside the door in the memory
    // it gave back first.
    BootDoor(folder);
    pc::SetVector(kKeyboardVector, pc::AllocateNativeStub(FeedKeys, "benchmark keys"));
    if (!ShrinkDoor(kSmallImageBytes / 8)) {
      state.SkipWithError("the door's block cannot be shrunk");
      return;
    }
    if (!TimeToPrompt(
            [] {
              SwapExec(PString("Z:\\COMMAND.COM"), PString(), kSwapEms | kSwapXms | kSwapFile, 0,
                       true);
            },
            took)) {
      state.SkipWithError("the interpreter asked for no key without a swap");
      return;
    }
    directUs += Microseconds(took);
  }
  const double n = double(state.iterations());
  state.counters["boot_us"] = bootUs / n;
  state.counters["direct_us"] = directUs / n;
}
BENCHMARK(BM_AltJToPrompt)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
