// What painting the sysop's screen costs at each idle point: a screen that
// did not change (the usual case while a door waits for a key), one changed
// cell, a full repaint, and a key typed in a field: its bytes on the
// terminal beside the floor, the glyph's own UTF-8.
#include <benchmark/benchmark.h>

#include "host/cp437.h"
#include "host/screen_painter.h"
#include "host/screen_snapshot.h"
#include "pc/bios/bios.h"
#include "pc/bios/video.h"
#include "pc/core/machine.h"

namespace {

void BootScreen() {
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  pc::ResetMachine(config);
  pc::InstallBios();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c)
      pc::WriteCell(0, r, c, uint8_t(0xB0 + (r + c) % 40), uint8_t(r * 5 + c));
  }
}

constexpr host::TerminalSize kTerminal{25, 80};

void BM_PaintUnchanged(benchmark::State& state) {
  BootScreen();
  host::PainterState painter;
  host::PaintScreen(painter, host::ReadScreen(), kTerminal);
  for (auto _ : state) {
    benchmark::DoNotOptimize(host::PaintScreen(painter, host::ReadScreen(), kTerminal));
  }
}
BENCHMARK(BM_PaintUnchanged);

void BM_PaintOneCell(benchmark::State& state) {
  BootScreen();
  host::PainterState painter;
  host::PaintScreen(painter, host::ReadScreen(), kTerminal);
  uint8_t ch = 'a';
  for (auto _ : state) {
    pc::WriteCell(0, 12, 40, ch++, 0x1F);
    benchmark::DoNotOptimize(host::PaintScreen(painter, host::ReadScreen(), kTerminal));
  }
}
BENCHMARK(BM_PaintOneCell);

void BM_PaintFull(benchmark::State& state) {
  BootScreen();
  host::PainterState painter;
  for (auto _ : state) {
    host::InvalidatePainter(painter);
    benchmark::DoNotOptimize(host::PaintScreen(painter, host::ReadScreen(), kTerminal));
  }
}
BENCHMARK(BM_PaintFull);

// A line editor's field on row 13 in white on blue, the cursor after the
// last key, the keys a mix of ASCII and code page 437 letters and blocks
// (one, two and three bytes of UTF-8).
constexpr int kFieldRow = 12;
constexpr int kFieldFirstColumn = 4;
constexpr int kFieldLastColumn = 76;
constexpr uint8_t kFieldColour = 0x1F;
constexpr uint8_t kTypedKeys[] = {'w', 'a', 'l', 'l', ' ', 'c', 'a', 'f', 0x82, ' ', 0xDB, 0xB0};

void BM_PaintTypedKey(benchmark::State& state) {
  BootScreen();
  host::PainterState painter;
  int column = kFieldFirstColumn;
  auto typeKey = [&](uint8_t ch) {
    pc::WriteCell(0, kFieldRow, column, ch, kFieldColour);
    ++column;
    pc::SetCursorPosition(0, uint8_t(kFieldRow), uint8_t(column));
  };
  pc::SetCursorPosition(0, uint8_t(kFieldRow), uint8_t(column));
  host::PaintScreen(painter, host::ReadScreen(), kTerminal);
  // The first key sets the terminal to the field's colour.
  typeKey('>');
  host::PaintScreen(painter, host::ReadScreen(), kTerminal);
  size_t keys = 0, bytes = 0, glyphBytes = 0;
  for (auto _ : state) {
    if (column > kFieldLastColumn) {
      // The field is full: the editor starts again at its left end, which
      // is no typed key.
      state.PauseTiming();
      column = kFieldFirstColumn;
      pc::SetCursorPosition(0, uint8_t(kFieldRow), uint8_t(column));
      host::PaintScreen(painter, host::ReadScreen(), kTerminal);
      state.ResumeTiming();
    }
    uint8_t ch = kTypedKeys[keys % sizeof kTypedKeys];
    typeKey(ch);
    std::string out = host::PaintScreen(painter, host::ReadScreen(), kTerminal);
    bytes += out.size();
    glyphBytes += host::Cp437GlyphUtf8(ch).size();
    ++keys;
  }
  state.counters["bytes_per_key"] = double(bytes) / double(keys);
  state.counters["floor_bytes_per_key"] = double(glyphBytes) / double(keys);
}
// Bytes per key are the same in every run; the time is the median of a few.
constexpr int kRepetitions = 5;
BENCHMARK(BM_PaintTypedKey)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
