// A freshly booted machine on a manual clock with the console runtime on a
// 25-row colour screen, and helpers that read the screen back from video
// memory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/ansi_emulator.h"
#include "host/drive_host_folder.h"
#include "pc/bios/bios.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/crt/console.h"

namespace consoletest {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr uint8_t kLightGrey = 0x07;
// Saturday 1 February 1997, 12:00:00 local time.
constexpr int64_t kSomeSaturdayNoon = 9893 * 86400 + 12 * 3600;

inline void BootMachine(int64_t startLocalSeconds = kSomeSaturdayNoon) {
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  config.clock.startLocalSeconds = startLocalSeconds;
  pc::ResetMachine(config);
  pc::InstallBios();
  pc::InitConsoleRuntime();
  ansiEmulator = AnsiEmulator{};
  ResetParser();
}

inline uint8_t CharAt(int x, int y) {
  return pc::PeekByte(pc::kColourTextSegment, uint16_t(((y - 1) * kColumns + (x - 1)) * 2));
}
inline uint8_t AttrAt(int x, int y) {
  return pc::PeekByte(pc::kColourTextSegment, uint16_t(((y - 1) * kColumns + (x - 1)) * 2 + 1));
}
inline void PutCell(int x, int y, uint8_t ch, uint8_t attr) {
  uint16_t offset = uint16_t(((y - 1) * kColumns + (x - 1)) * 2);
  pc::PokeByte(pc::kColourTextSegment, offset, ch);
  pc::PokeByte(pc::kColourTextSegment, uint16_t(offset + 1), attr);
}
// The characters of a screen row, trailing blanks removed.
inline std::string RowText(int y) {
  std::string text;
  for (int x = 1; x <= kColumns; ++x) text.push_back(char(CharAt(x, y)));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
// Every cell of the screen holds ch in attr.
inline void FillScreen(uint8_t ch, uint8_t attr) {
  for (int y = 1; y <= kRows; ++y)
    for (int x = 1; x <= kColumns; ++x) PutCell(x, y, ch, attr);
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { BootMachine(); }
};

}  // namespace consoletest
