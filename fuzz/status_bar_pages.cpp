// Arbitrary drop records and door titles on the sysop's status bar: every
// page, its marks and the in-place updates drawn from them. Checked after
// each: the bar's two rows hold all that was drawn, the rows of the door's
// window below are untouched, and the window still begins under the bar.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/pstring.h"
#include "doorkit/session.h"
#include "doorkit/sysop/status_bar.h"
#include "doorkit/sysop/sysop_actions.h"
#include "host/drive_host_folder.h"
#include "pc/bios/bios.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"

namespace {

constexpr uint8_t kMarkChar = 0xFE;
constexpr uint8_t kMarkAttr = 0x5A;
constexpr int kWindowTop = 3;
constexpr int kBytesPerCell = 2;
constexpr uint8_t kMonochromeBit = 0x10;
// A fresh machine now and then: the speaker's log grows with every click.
constexpr unsigned kRunsPerMachine = 1024;

void Boot() {
  static unsigned runs = 0;
  if (runs++ % kRunsPerMachine != 0) return;
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  pc::ResetMachine(config);
  pc::InstallBios();
  pc::InstallDos();
  pc::LoadProgram({"C:\\DOOR.EXE"}, {});
  pc::InitConsoleRuntime();
}

// The cells of the door's window, rows 3 to the last, in video memory.
uint8_t* WindowCells(size_t& bytes) {
  bytes = size_t((pc::ScreenRows() - kWindowTop + 1) * pc::ScreenColumns() * kBytesPerCell);
  uint16_t offset = uint16_t((kWindowTop - 1) * pc::ScreenColumns() * kBytesPerCell);
  return pc::MemoryAt(pc::Linear(pc::kColourTextSegment, offset));
}

void MarkWindow() {
  size_t bytes = 0;
  uint8_t* cells = WindowCells(bytes);
  for (size_t i = 0; i < bytes; i += kBytesPerCell) {
    cells[i] = kMarkChar;
    cells[i + 1] = kMarkAttr;
  }
}

void CheckWindow() {
  size_t bytes = 0;
  const uint8_t* cells = WindowCells(bytes);
  for (size_t i = 0; i < bytes; i += kBytesPerCell) {
    if (cells[i] != kMarkChar || cells[i + 1] != kMarkAttr) std::abort();
  }
  if (pc::GetConsoleWindow().top != kWindowTop) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Boot();
  ResetDoorSession();
  DoorSession.monochrome = (data[0] & kMonochromeBit) != 0;
  DoorSession.statusBarColour = data[1];
  DoorSession.statusBarHighlight = static_cast<uint8_t>(data[1] >> 4);
  data += 2;
  size -= 2;
  size_t titleBytes = std::min<size_t>(size, kPStringCapacity);
  DoorSession.doorTitle =
      PString(std::string_view(reinterpret_cast<const char*>(data), titleBytes));
  std::memcpy(DoorSession.dropRecord, data, std::min<size_t>(size, kDropRecordSize));
  DoorSession.timeLimit = static_cast<int16_t>(size);

  ShowBarPage(1);
  MarkWindow();
  for (uint8_t page = 1; page <= kBarPageCount; ++page) {
    ShowBarPage(page);
    CheckWindow();
  }
  ShowBarPage(2);
  ToggleVipFlag();
  ChangeSecurityLevel(kLevelStep);
  ChangeTimeLimit(-kLevelStep);
  CheckWindow();
  return 0;
}
