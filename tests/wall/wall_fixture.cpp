#include "tests/wall/wall_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "console/ansi_emulator.h"
#include "doorkit/session.h"
#include "host/drive_host_folder.h"
#include "pc/boot.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"

WallFolder::WallFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wall-XXXXXX").string();
  path = mkdtemp(pattern.data());
}

WallFolder::~WallFolder() { std::filesystem::remove_all(path); }

std::string WallFolder::ReadWall() const {
  std::ifstream in(File("GLYPHRAC.DAT"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WallFolder::WriteWall(const std::string& bytes) const {
  std::ofstream(File("GLYPHRAC.DAT"), std::ios::binary) << bytes;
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
