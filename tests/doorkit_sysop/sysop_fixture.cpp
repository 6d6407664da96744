#include "tests/doorkit_sysop/sysop_fixture.h"

#include <unistd.h>

#include <fstream>

#include "console/ansi_emulator.h"
#include "doorkit/input/time_left.h"
#include "doorkit/session.h"
#include "doorkit/sysop/status_bar.h"
#include "host/drive_host_folder.h"
#include "pc/bios/bios_data.h"
#include "pc/bios/video.h"
#include "pc/boot.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"
#include "shell/comspec.h"
#include "shell/env_table.h"
#include "tests/support/door/door_fixture.h"

namespace {
constexpr int kCellCharMask = 0xFF;
constexpr int kCellAttrShift = 8;
}  // namespace

SysopMachine::SysopMachine(const std::string& keyScript, pc::VideoAdapter video) {
  std::string pattern = (std::filesystem::temp_directory_path() / "sysop-XXXXXX").string();
  folder = mkdtemp(pattern.data());
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  config.clock.startLocalSeconds = LocalSeconds(12, 0, 0);
  config.video = video;
  config.workingDirectory = folder.string();
  config.keyScript = keyScript;
  pc::BootMachine(config);
  pc::LoadProgram({"C:\\DOOR.EXE"}, {});
  pc::InitConsoleRuntime();
  ResetParser();
  ResetDoorSession();
  // The shell's start-up as the door's own does it: an empty environment
  // table and no interpreter found yet, so a COMSPEC an earlier machine
  // resolved (in a folder since removed) is not used here.
  InitEnvTable();
  InitComspec();
  barHighlightOn = false;
  DoorSession.carrierCheck = false;
  DoorSession.timeLimitActive = false;
  DoorSession.monochrome = video == pc::VideoAdapter::kMda;
  // The drop file was read at 12:00, so TimeLeft is the limit itself.
  NoteStartTime();
  scriptedLine = ScriptedLine{};
}

SysopMachine::~SysopMachine() { std::filesystem::remove_all(folder); }

void SysopMachine::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

std::string Row(int row) {
  std::string text;
  for (int column = 0; column < pc::TextColumns(); ++column) {
    text.push_back(static_cast<char>(pc::ReadCell(0, row - 1, column) & kCellCharMask));
  }
  return text;
}

uint8_t Attr(int column, int row) {
  return static_cast<uint8_t>(pc::ReadCell(0, row - 1, column - 1) >> kCellAttrShift);
}

int CursorX() { return pc::CursorColumnOf(0) + 1; }
int CursorY() { return pc::CursorRowOf(0) + 1; }

void PutDropWord(uint16_t offset, uint16_t value) {
  DoorSession.dropRecord[offset] = static_cast<uint8_t>(value);
  DoorSession.dropRecord[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutDropDword(uint16_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    DoorSession.dropRecord[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutDropString(uint16_t offset, const std::string& text) {
  DoorSession.dropRecord[offset] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), DoorSession.dropRecord + offset + 1);
}

void PutConfigString(uint16_t offset, const std::string& text) {
  DoorSession.configRecord[offset] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), DoorSession.configRecord + offset + 1);
}
