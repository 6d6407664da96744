#include "tests/support/wall/wall_fixture.h"

#include <fstream>

#include "console/ansi_emulator.h"
#include "doorkit/session.h"
#include "host/drive_host_folder.h"
#include "pc/boot.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"

namespace {
const std::string kWallFile = "GLYPHRAC.DAT";
}

std::string WallFolder::ReadWall() const { return testsupport::ReadFile(File(kWallFile)); }

void WallFolder::WriteWall(const std::string& bytes) const {
  std::ofstream(File(kWallFile), std::ios::binary) << bytes;
}

std::string WallBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

void BootWallMachine(const WallFolder& folder, const std::string& keyScript) {
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  config.workingDirectory = folder.path.string();
  config.keyScript = keyScript;
  pc::BootMachine(config);
  pc::LoadProgram({"C:\\GLYPHRAC.EXE"}, {});
  pc::InitConsoleRuntime();
  ResetParser();
  ResetDoorSession();
  // As StartDoor and the wall leave it without BBS files.
  DoorSession.carrierCheck = false;
  DoorSession.timeLimitActive = false;
  DoorSession.ansiEnabled = true;
}
