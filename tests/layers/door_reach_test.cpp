// The door reaches the machine only as a DOS program would: through
// interrupts, ports and memory. No source of the door, its kit, the base
// under them or the tools includes the machine's clock or its idle point,
// which a program on a PC has no way to touch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kDoorFolders[] = {"base", "comm", "console", "doorkit", "shell", "wall", "tools"};
const char* const kMachineInsides[] = {"pc/core/clock.h", "pc/core/idle.h"};

bool IsSource(const fs::path& p) {
  std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h";
}

// Every source under the folder that includes one of the headers, with the
// header it includes.
std::vector<std::string> Offenders(const fs::path& folder) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) continue;
      for (const char* inside : kMachineInsides) {
        if (m[1] == inside) found.push_back(entry.path().string() + ": " + inside);
      }
    }
  }
  return found;
}

TEST(DoorReach, NoDoorSourceIncludesTheMachineClockOrIdlePoint) {
  const fs::path root = GLYPH_SOURCE_DIR;
  int scanned = 0;
  for (const char* folder : kDoorFolders) {
    fs::path dir = root / folder;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    ++scanned;
    for (const std::string& offender : Offenders(dir)) ADD_FAILURE() << offender;
  }
  EXPECT_EQ(scanned, 7);
}

// The scan itself finds such an include where there is one.
TEST(DoorReach, TheScanSeesAnInclude) {
  fs::path dir = fs::temp_directory_path() / ("door_reach_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "sub" / "waits.cpp")
      << "#include <cstdint>\n  #  include \"pc/core/idle.h\"\n";
  std::ofstream(dir / "clean.cpp") << "// pc/core/clock.h is named in a comment only\n";
  std::vector<std::string> found = Offenders(dir);
  fs::remove_all(dir);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].find("waits.cpp: pc/core/idle.h"), std::string::npos);
}

}  // namespace
