// The wall and symbolic links: one planted as the temporary file is never
// written through, and a wall the sysop linked on purpose is read and saved
// through its link, the link staying.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/core/interrupts.h"
#include "pc/runtime/exit.h"
#include "tests/support/door/door_fixture.h"
#include "tests/support/files.h"
#include "tests/support/wall/wall_fixture.h"
#include "wall/wall.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Numbered(const std::string& what) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 10; ++i) lines.push_back(what + " " + std::to_string(i));
  return lines;
}

// The lines after a visit that typed "mine".
std::vector<std::string> WithMine(std::vector<std::string> lines) {
  lines.erase(lines.begin());
  lines.push_back("mine");
  return lines;
}

void PutHostBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Whether a name is there at all, a link to nothing included.
bool NameTaken(const fs::path& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class WallLinks : public ::testing::Test {
 protected:
  WallFolder folder;
  testsupport::ScratchFolder outside{"wall-link-"};  // not the door's folder
  fs::path Temp() const { return folder.File("GLYPHRAC.$$$"); }
  // Each case starts with neither the wall nor the temporary file.
  void ClearFolder() {
    fs::remove(folder.File("GLYPHRAC.DAT"));
    fs::remove(Temp());
  }
};

TEST_F(WallLinks, PlantedTemporaryLinkIsNeverWrittenThrough) {
  struct Case {
    const char* what;
    bool toAFile;         // else to a name that does not exist
    bool whileItIsTyped;  // planted after the wall was loaded, else before
  };
  const Case cases[] = {
      {"a link to a file, planted before the visit", true, false},
      {"a link to nothing, planted before the visit", false, false},
      {"a link to a file, planted while the line is typed", true, true},
      {"a link to nothing, planted while the line is typed", false, true},
  };
  const std::vector<std::string> old = Numbered("old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFolder();
    folder.WriteWall(WallBytes(old));
    fs::path victim = outside.path / "victim";
    fs::remove(victim);
    if (c.toAFile) PutHostBytes(victim, "precious");
    auto plant = [&] { ASSERT_EQ(symlink(victim.c_str(), Temp().c_str()), 0); };
    if (!c.whileItIsTyped) plant();
    BootWallMachine(folder, "mine{Enter}");
    LoadWall();
    if (c.whileItIsTyped) plant();
    EXPECT_EQ(ExitLevelOf(AddWallLine), -1);  // it returns
    if (c.toAFile) {
      EXPECT_EQ(testsupport::ReadFile(victim), "precious");
    } else {
      EXPECT_FALSE(NameTaken(victim));
    }
    EXPECT_FALSE(fs::is_symlink(folder.File("GLYPHRAC.DAT")));
    EXPECT_EQ(folder.ReadWall(), WallBytes(WithMine(old)));
    EXPECT_FALSE(NameTaken(Temp()));
  }
}

TEST_F(WallLinks, WallLinkedBySysopIsReadAndSavedThroughTheLink) {
  std::string otherBase = testsupport::BaseOnAnotherFileSystem(folder.path);
  struct Case {
    const char* what;
    std::string base;  // where the wall the link leads to lies
  };
  const Case cases[] = {
      {"on the door's file system", fs::temp_directory_path().string()},
      {"on another file system", otherBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.base.empty()) continue;
    testsupport::ScratchFolder real("wall-link-", c.base);
    ASSERT_FALSE(real.path.empty());
    fs::path wall = real.path / "wall.dat";
    const std::vector<std::string> old = Numbered(c.what);
    PutHostBytes(wall, WallBytes(old));
    ClearFolder();
    ASSERT_EQ(symlink(wall.c_str(), folder.File("GLYPHRAC.DAT").c_str()), 0);
    BootWallMachine(folder, "mine{Enter}");
    LoadWall();
    EXPECT_EQ(WallLines[0].view(), old[0]);
    EXPECT_EQ(WallLines[9].view(), old[9]);
    EXPECT_EQ(ExitLevelOf(AddWallLine), -1);
    ASSERT_TRUE(fs::is_symlink(folder.File("GLYPHRAC.DAT")));
    EXPECT_EQ(fs::read_symlink(folder.File("GLYPHRAC.DAT")), wall);
    EXPECT_EQ(testsupport::ReadFile(wall), WallBytes(WithMine(old)));
    // No temporary file stays, beside the link or beside the wall.
    EXPECT_FALSE(NameTaken(Temp()));
    EXPECT_EQ(NamesIn(real.path), std::vector<std::string>{"wall.dat"});
  }
  if (otherBase.empty()) GTEST_SKIP() << "no writable folder on another file system";
}

// Gives int 2Fh a handler that answers nothing, as on a machine without
// the replace service.
void TakeTheReplaceServiceAway() {
  pc::SetVector(0x2F, pc::AllocateNativeStub([](pc::Regs&) {}));
}

TEST_F(WallLinks, ReplaceThatCannotBeDoneIsARunTimeErrorAndTheWallStays) {
  struct Case {
    const char* what;
    bool linked;  // the wall is a link to a read-only file elsewhere
    bool withoutService;
    int expectedError;
  };
  const Case cases[] = {
      // "Access denied": the file the link leads to is read-only.
      {"a link to a read-only wall", true, false, 5},
      // "Invalid function number": nobody answers the replace.
      {"no replace service", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = WallBytes(Numbered("old"));
    ClearFolder();
    fs::path wall = folder.File("GLYPHRAC.DAT");
    if (c.linked) {
      wall = outside.path / "read-only.dat";
      fs::remove(wall);
      PutHostBytes(wall, old);
      ASSERT_EQ(chmod(wall.c_str(), 0444), 0);
      ASSERT_EQ(symlink(wall.c_str(), folder.File("GLYPHRAC.DAT").c_str()), 0);
    } else {
      folder.WriteWall(old);
    }
    BootWallMachine(folder, "mine{Enter}");
    LoadWall();
    if (c.withoutService) TakeTheReplaceServiceAway();
    EXPECT_EQ(ExitLevelOf(AddWallLine), c.expectedError);
    EXPECT_TRUE(pc::RunTimeErrorPending());
    EXPECT_EQ(testsupport::ReadFile(wall), old);
    EXPECT_EQ(fs::is_symlink(folder.File("GLYPHRAC.DAT")), c.linked);
    EXPECT_FALSE(NameTaken(Temp()));
  }
}

}  // namespace
