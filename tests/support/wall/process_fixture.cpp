#include "tests/support/wall/process_fixture.h"

#include "tests/support/files.h"

namespace {
const std::string kDoor = std::string(GLYPH_BUILD_DIR) + "/wall/glyphrack";
}

testsupport::Child StartDoor(const std::filesystem::path& folder,
                             const std::vector<std::string>& settings, long fileSizeLimit) {
  return testsupport::Start({.program = kDoor,
                             .environment = settings,
                             .folder = folder,
                             .fileSizeLimitBytes = fileSizeLimit});
}

int WaitForDoor(testsupport::Child& door) { return testsupport::WaitForExit(door); }

std::vector<std::string> DumpRows(const std::filesystem::path& dump) {
  return testsupport::Lines(testsupport::ReadFile(dump));
}
