// For the fuzz targets that read the BBS's files: one scratch folder as the
// BBS directory, and a booted machine with the door loaded on it, renewed now
// and then so that nothing piles up in it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/drive_host_folder.h"
#include "pc/boot.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"

namespace fuzzbbs {

constexpr unsigned kRunsPerMachine = 4096;

inline const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzzbbsXXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  return folder;
}

inline void Boot() {
  static unsigned runs = 0;
  if (runs++ % kRunsPerMachine != 0) return;
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  pc::BootMachine(config);
  pc::LoadProgram({"C:\\DOOR.EXE"}, {"PCEXPRESS=" + Folder().string()});
  pc::InitConsoleRuntime();
}

}  // namespace fuzzbbs
