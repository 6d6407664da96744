#include "shell/swap_dir.h"

#include "shell/env_table.h"
#include "shell/file_spec.h"

namespace {

constexpr size_t kMaxSwapDirChars = 81;

}  // namespace

bool ChooseSwapDir(PString& directory) {
  const PString candidates[] = {GetEnvVar("TMP"), GetEnvVar("TEMP"), PString(".\\"), PString("\\")};
  for (const PString& candidate : candidates) {
    if (candidate.empty()) continue;
    PString path(candidate.view().substr(0, kMaxSwapDirChars));
    ParsedName parts;
    int16_t flags = ParseFileSpec(path, 0, parts);
    if (flags > 0 && (flags & kSpecIsDirectory) && !(flags & kSpecReadOnly)) {
      directory = path;
      return true;
    }
  }
  return false;
}
