// What painting the sysop's screen costs at each idle point: a screen that
// did not change (the usual case while a door waits for a key), one changed
// cell (a typed character echoed), and a full repaint.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
