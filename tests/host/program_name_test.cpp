// The DOS name a host program is loaded under.
#include <gtest/gtest.h>

#include "host/run_program.h"

namespace host {
namespace {

TEST(DosProgramName, FromTheHostPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"./build/wall/glyphrack", "GLYPHRAC.EXE"},
      {"/usr/local/bin/vpcdemo", "VPCDEMO.EXE"},
      {"door.bin", "DOOR.EXE"},
      {"my door!", "MYDOOR.EXE"},
      {"/folder.with.dots/x", "X.EXE"},
      {"", "PROGRAM.EXE"},
      {"/tmp/", "PROGRAM.EXE"},
      {nullptr, "PROGRAM.EXE"},
  };
  for (const auto& [path, name] : cases) {
    EXPECT_EQ(DosProgramName(path), name) << (path ? path : "(none)");
  }
}

}  // namespace
}  // namespace host
