// Arbitrary bytes through the local ANSI emulator on a booted machine. The
// first byte picks the screen: plain, a window below a two-row status bar,
// or 50 rows. Checked after every text: the cursor stays inside the window
// and nothing outside the window is touched.
#include "console/ansi_emulator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/pstring.h"
#include "pc/bios/bios.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/crt/console.h"

namespace {

constexpr uint8_t kStatusBarWindow = 0x01;
constexpr uint8_t kFiftyRows = 0x02;
constexpr int kStatusBarRows = 2;
constexpr uint8_t kMarkChar = 0xFE;
constexpr uint8_t kMarkAttr = 0x5A;
constexpr int kColourText = 3;
constexpr uint8_t kLightGrey = 0x07;

// A fresh machine now and then: the speaker's log grows with every bell.
constexpr unsigned kRunsPerMachine = 4096;

void Boot(uint8_t screenChoice) {
  static unsigned runs = 0;
  if (runs++ % kRunsPerMachine == 0) {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    pc::ResetMachine(config);
    pc::InstallBios();
    pc::InitConsoleRuntime();
  }
  pc::SetTextMode((screenChoice & kFiftyRows) ? (kColourText | pc::kFont8x8) : kColourText);
  pc::consoleAttr = kLightGrey;
  if (screenChoice & kStatusBarWindow) {
    pc::SetConsoleWindow(1, kStatusBarRows + 1, pc::ScreenColumns(), pc::ScreenRows());
    for (uint16_t cell = 0; cell < kStatusBarRows * pc::ScreenColumns(); ++cell) {
      pc::PokeByte(pc::kColourTextSegment, uint16_t(cell * 2), kMarkChar);
      pc::PokeByte(pc::kColourTextSegment, uint16_t(cell * 2 + 1), kMarkAttr);
    }
  }
  ansiEmulator = AnsiEmulator{};
  ResetParser();
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t screenChoice = data[0];
  Boot(screenChoice);
  pc::ConsoleWindow window = pc::GetConsoleWindow();
  int width = window.right - window.left + 1;
  int height = window.bottom - window.top + 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty()) {
    std::string_view piece = rest.substr(0, kPStringCapacity);
    rest.remove_prefix(piece.size());
    WriteAnsiLocal(PString(piece));
    Check(pc::CursorColumn() >= 1 && pc::CursorColumn() <= width);
    Check(pc::CursorRow() >= 1 && pc::CursorRow() <= height);
  }
  if (screenChoice & kStatusBarWindow) {
    for (uint16_t cell = 0; cell < kStatusBarRows * pc::ScreenColumns(); ++cell) {
      Check(pc::PeekByte(pc::kColourTextSegment, uint16_t(cell * 2)) == kMarkChar);
      Check(pc::PeekByte(pc::kColourTextSegment, uint16_t(cell * 2 + 1)) == kMarkAttr);
    }
  }
  return 0;
}
