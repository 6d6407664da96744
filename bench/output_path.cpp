// The local output path in MB/s: WriteText of wall lines with colour codes
// (expansion plus the emulator into video memory), the emulator alone, and
// libvterm on the same bytes for comparison (loaded at run time, skipped
// when the library is not installed).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "console/ansi_emulator.h"
#include "doorkit/output/colour_codes.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "host/drive_host_folder.h"
#include "pc/boot.h"
#include "pc/crt/console.h"

namespace {

// What a visit writes: header, frames and ten caller lines with codes.
std::vector<std::string> WallText() {
  std::vector<std::string> lines = {"@X06gLYPHrACK v1.o by tWIGmOTH of bRAMBLEs [bRL]!",
                                    "@X07" + std::string(76, '=')};
  for (int i = 0; i < 10; ++i) {
    lines.push_back("@X0CHello |14there, @X1Fthis is line " + std::to_string(i) +
                    " |07of the wall |20blink@X84!    ");
  }
  lines.push_back("@X07" + std::string(76, '='));
  return lines;
}

void BootForBenchmark() {
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  pc::BootMachine(config);
  pc::InitConsoleRuntime();
  ResetParser();
  ResetDoorSession();
  DoorSession.ansiEnabled = true;
  DoorSession.carrierCheck = false;
}

// The expanded bytes of the wall text with line ends, as the emulator and
// the caller's terminal get them: a visit clears the screen first, so the
// listing fills a fresh screen.
std::string ExpandedWallText() {
  std::string out = "\x1b[2J";
  for (const std::string& line : WallText()) {
    PString text(line);
    ExpandPipeCodes(text);
    ExpandColourCodes(text);
    out += text.str() + "\r\n";
  }
  return out;
}

void BM_WriteTextWallLines(benchmark::State& state) {
  BootForBenchmark();
  std::vector<PString> lines;
  size_t bytes = 0;
  for (const std::string& line : WallText()) {
    lines.emplace_back(line);
    bytes += line.size();
  }
  bytes += 4;  // the clear-screen sequence
  for (auto _ : state) {
    ClearScreen();
    for (const PString& line : lines) WriteLine(line);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteTextWallLines);

void BM_AnsiEmulator(benchmark::State& state) {
  BootForBenchmark();
  std::string stream = ExpandedWallText();
  std::vector<PString> chunks;
  for (size_t at = 0; at < stream.size(); at += kPStringCapacity) {
    chunks.emplace_back(std::string_view(stream).substr(at, kPStringCapacity));
  }
  for (auto _ : state) {
    for (const PString& chunk : chunks) WriteAnsiLocal(chunk);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_AnsiEmulator);

// libvterm's entry points, looked up in the shared library.
struct Vterm {
  decltype(&vterm_new) create = nullptr;
  decltype(&vterm_free) destroy = nullptr;
  decltype(&vterm_set_utf8) setUtf8 = nullptr;
  decltype(&vterm_obtain_screen) obtainScreen = nullptr;
  decltype(&vterm_screen_reset) resetScreen = nullptr;
  decltype(&vterm_input_write) write = nullptr;
};

bool LoadVterm(Vterm& v) {
  void* library = dlopen("libvterm.so.0", RTLD_NOW);
  if (!library) return false;
  v.create = reinterpret_cast<decltype(v.create)>(dlsym(library, "vterm_new"));
  v.destroy = reinterpret_cast<decltype(v.destroy)>(dlsym(library, "vterm_free"));
  v.setUtf8 = reinterpret_cast<decltype(v.setUtf8)>(dlsym(library, "vterm_set_utf8"));
  v.obtainScreen =
      reinterpret_cast<decltype(v.obtainScreen)>(dlsym(library, "vterm_obtain_screen"));
  v.resetScreen = reinterpret_cast<decltype(v.resetScreen)>(dlsym(library, "vterm_screen_reset"));
  v.write = reinterpret_cast<decltype(v.write)>(dlsym(library, "vterm_input_write"));
  return v.create && v.destroy && v.setUtf8 && v.obtainScreen && v.resetScreen && v.write;
}

void BM_LibVterm(benchmark::State& state) {
  Vterm v;
  if (!LoadVterm(v)) {
    state.SkipWithError("libvterm.so.0 not installed");
    return;
  }
  std::string stream = ExpandedWallText();
  VTerm* terminal = v.create(25, 80);
  v.setUtf8(terminal, 0);
  v.resetScreen(v.obtainScreen(terminal), 1);
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += kPStringCapacity) {
      size_t count = std::min(kPStringCapacity, stream.size() - at);
      v.write(terminal, stream.data() + at, count);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  v.destroy(terminal);
}
BENCHMARK(BM_LibVterm);

}  // namespace

BENCHMARK_MAIN();
