#include "tools/minibbs/door_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace minibbs {

namespace {

constexpr char kPathSeparator = ':';

// A regular file this process may run (a folder of the name is passed over).
bool IsRunnableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The door in folder, as an absolute path: minibbs starts it from the BBS
// directory, where a relative one would name another file.
std::string DoorIn(std::string_view folder) {
  if (folder.empty()) return "";
  std::filesystem::path path = std::filesystem::path(folder) / kDoorName;
  if (!IsRunnableFile(path.string())) return "";
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? "" : absolute.lexically_normal().string();
}

}  // namespace

std::string FindDoor(const std::string& ownFolder, std::string_view pathValue) {
  std::string door = DoorIn(ownFolder);
  while (door.empty() && !pathValue.empty()) {
    size_t end = pathValue.find(kPathSeparator);
    door = DoorIn(pathValue.substr(0, end));
    pathValue = end == std::string_view::npos ? "" : pathValue.substr(end + 1);
  }
  return door;
}

}  // namespace minibbs
