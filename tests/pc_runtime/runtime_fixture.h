// A fresh machine with BIOS and DOS on a manual clock, drive C: in a
// temporary host folder, and a program loaded, for each test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/drive_host_folder.h"
#include "host/runtime_traps.h"
#include "pc/bios/bios.h"
#include "pc/core/machine.h"
#include "pc/dos/dos.h"
#include "pc/util/calendar.h"
#include "tests/support/files.h"

namespace rttest {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("pc_runtime_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    config.clock.startLocalSeconds = pc::DaysFromCivil(2026, 12, 22) * 86400 + 12 * 3600;
    config.drives[2] = host::MakeHostFolderDrive(root.string());
    config.workingDirectory = root.string();
    pc::ResetMachine(config);
    pc::InstallBios();
    pc::InstallDos();
    pc::LoadProgram(args, environment);
    // Faults and stop signals end a program here as at the program's edge.
    host::UseRuntimeTraps();
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  std::string HostFile(const std::string& name) const { return testsupport::ReadFile(root / name); }
  void PutHostFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(root / name, std::ios::binary) << bytes;
  }
  bool HostFileExists(const std::string& name) const {
    return std::filesystem::exists(root / name);
  }

  std::filesystem::path root;
  std::vector<std::string> args{"C:\\DOOR.EXE"};
  std::vector<std::string> environment;
};

}  // namespace rttest
