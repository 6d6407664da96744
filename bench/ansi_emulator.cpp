// The local ANSI emulator's throughput on the wall's own screen (colour
// sequences, box frame, cursor moves and text), beside a reference terminal
// library fed the same bytes in the same run.
#include "console/ansi_emulator.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "base/pstring.h"
#include "pc/bios/bios.h"
#include "pc/core/machine.h"
#include "pc/crt/console.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kWallLines = 10;
constexpr int kLineTextLength = 73;

// One full showing of the wall, as the door sends it.
std::string WallScreen() {
  std::string s = "\x1b[0;37m\x1b[2J\x1b[H";
  s += "\x1b[0;1;36m              The One-Liner Wall   \x1b[0;36m(ten lines, newest last)\r\n";
  s += "\x1b[0;34m\xC9" + std::string(78, '\xCD') + "\xBB\r\n";
  for (int i = 0; i < kWallLines; ++i) {
    std::string text = "Caller " + std::to_string(i + 1) + " says: hello there, greetings to all";
    text.resize(kLineTextLength, ' ');
    s += "\x1b[0;34m\xBA\x1b[0;1;33m" + std::to_string(i % 10) + " \x1b[0;32m" + text +
         "\x1b[0;34m  \xBA\r\n";
  }
  s += "\x1b[0;34m\xC8" + std::string(78, '\xCD') + "\xBC\r\n";
  s += "\x1b[20;1H\x1b[0;1;37mAdd your line:\x1b[K\r\n\x1b[0;1;34m> \x1b[0;37m";
  s += "\x1b[s\x1b[1;60H\x1b[5;1;31mNEW\x1b[u\x1b[0m";
  return s;
}

// Only the colour sequences of the wall screen: what the parser and the
// renditions cost with no drawing at all.
std::string ColourSequencesOnly(const std::string& screen) {
  std::string sequences;
  for (size_t at = screen.find('\x1b'); at != std::string::npos; at = screen.find('\x1b', at + 1)) {
    size_t end = screen.find_first_of("ABCDHJKfmsu", at);
    if (end != std::string::npos && screen[end] == 'm')
      sequences += screen.substr(at, end - at + 1);
  }
  return sequences;
}

// The output path hands the emulator texts of at most 255 bytes.
std::vector<PString> Chunks(const std::string& text) {
  std::vector<PString> chunks;
  for (size_t at = 0; at < text.size(); at += kPStringCapacity) {
    chunks.emplace_back(std::string_view(text).substr(at, kPStringCapacity));
  }
  return chunks;
}

void BootConsole() {
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  pc::ResetMachine(config);
  pc::InstallBios();
  pc::InitConsoleRuntime();
  ansiEmulator = AnsiEmulator{};
  ResetParser();
}

enum Input { kWallScreen, kColourSequences };

std::string InputText(benchmark::State& state) {
  std::string screen = WallScreen();
  return state.range(0) == kColourSequences ? ColourSequencesOnly(screen) : screen;
}

void BM_LocalEmulator(benchmark::State& state) {
  BootConsole();
  const std::string screen = InputText(state);
  const std::vector<PString> chunks = Chunks(screen);
  for (auto _ : state) {
    for (const PString& chunk : chunks) WriteAnsiLocal(chunk);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(screen.size()));
}
BENCHMARK(BM_LocalEmulator)->Arg(kWallScreen)->Arg(kColourSequences);

void BM_ReferenceVterm(benchmark::State& state) {
  VTerm* vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt, 0);
  VTermScreen* vtScreen = vterm_obtain_screen(vt);
  vterm_screen_reset(vtScreen, 1);
  const std::string screen = InputText(state);
  const std::vector<PString> chunks = Chunks(screen);
  for (auto _ : state) {
    for (const PString& chunk : chunks) vterm_input_write(vt, chunk.data(), chunk.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(screen.size()));
  vterm_free(vt);
}
BENCHMARK(BM_ReferenceVterm)->Arg(kWallScreen)->Arg(kColourSequences);

}  // namespace

BENCHMARK_MAIN();
