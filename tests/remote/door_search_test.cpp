// Where minibbs looks for the door: beside itself, then along PATH, taking
// only a runnable regular file and giving a path that works from the BBS
// directory.
#include "tools/minibbs/door_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace minibbs {
namespace {

namespace fs = std::filesystem;

// Folders a, b, c and d under a temporary root: a holds a runnable door, b
// a door that may not be run, c a folder of the door's name, d nothing.
class DoorFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/glydoorXXXXXX";
    root_ = mkdtemp(name);
    for (const char* folder : {"a", "b", "c", "d"}) fs::create_directory(root_ / folder);
    MakeFile(Path("a") + "/glyphrack", 0755);
    MakeFile(Path("b") + "/glyphrack", 0644);
    fs::create_directory(root_ / "c" / "glyphrack");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Path(const char* folder) const { return (root_ / folder).string(); }
  std::string Door(const char* folder) const { return Path(folder) + "/glyphrack"; }

  fs::path root_;

 private:
  static void MakeFile(const std::string& path, mode_t mode) {
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
  }
};

TEST_F(DoorFolders, BesideMinibbsFirstThenPathInOrder) {
  struct Case {
    const char* name;
    std::string own, path, expected;
  };
  const Case cases[] = {
      {"beside wins over PATH", Path("a"), Path("d") + ":" + Path("a"), Door("a")},
      {"beside, no PATH", Path("a"), "", Door("a")},
      {"not beside: PATH", Path("d"), Path("a"), Door("a")},
      {"PATH in order past misses", Path("d"), Path("d") + ":" + Path("d") + ":" + Path("a"),
       Door("a")},
      {"trailing slash in PATH", Path("d"), Path("a") + "/", Door("a")},
      {"a door that may not be run is passed over", Path("b"), Path("a"), Door("a")},
      {"a folder of the door's name is passed over", Path("c"), Path("c") + ":" + Path("a"),
       Door("a")},
      {"empty PATH entries are not the current directory", "", "::" + Path("a") + ":", Door("a")},
      {"nowhere", Path("d"), Path("b") + ":" + Path("c") + ":" + Path("d"), ""},
      {"no own folder, no PATH", "", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindDoor(c.own, c.path), c.expected) << c.name;
}

TEST_F(DoorFolders, EmptyEntryIsNotTheCurrentDirectoryAndRelativeEntriesComeBackAbsolute) {
  fs::path saved = fs::current_path();
  fs::current_path(root_ / "a");
  EXPECT_EQ(FindDoor("", ":"), "") << "the current directory holds a door, not searched";
  EXPECT_EQ(FindDoor("", "."), Door("a"));
  fs::current_path(root_);
  EXPECT_EQ(FindDoor("", "d:a"), Door("a"));
  fs::current_path(saved);
}

}  // namespace
}  // namespace minibbs
