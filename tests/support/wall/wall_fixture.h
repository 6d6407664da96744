// A machine with DOS on a fresh host folder for the wall's tests, and the
// wall file in that folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

struct WallFolder : testsupport::ScratchFolder {
  WallFolder() : ScratchFolder("wall-") {}
  std::filesystem::path File(const std::string& name) const { return path / name; }
  // The wall file's bytes; empty when there is none.
  std::string ReadWall() const;
  void WriteWall(const std::string& bytes) const;
};

// Ten lines as the wall file stores them.
std::string WallBytes(const std::vector<std::string>& lines);

// Boots the machine in the folder with the program loaded and the kit in its
// start state; the local keyboard types keyScript.
void BootWallMachine(const WallFolder& folder, const std::string& keyScript);
