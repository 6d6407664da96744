#include "pc/dos/host_path.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos/dos_path.h"
#include "pc/dos/dos_state.h"

namespace pc {

namespace {

constexpr const char* kDefaultDriveCRoot = "/";

// The folder's real name, so that a working directory reached through a
// link is still found inside its drive.
std::string RealFolder(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer)) return buffer;
  return path;
}

std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

}  // namespace

std::string HostPathOf(uint8_t drive, const std::vector<std::string>& components) {
  std::string path = Dos().driveRoots[drive];
  for (const std::string& c : components) {
    if (path.empty() || path.back() != '/') path += '/';
    path += c;
  }
  return path;
}

std::string FindCaseBlind(const std::string& hostDir, std::string_view name) {
  std::string exact = hostDir + (hostDir.back() == '/' ? "" : "/") + std::string(name);
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return std::string(name);
  DIR* dir = opendir(hostDir.c_str());
  if (!dir) return {};
  // Of several spellings the smallest wins, so that the choice never
  // depends on the folder's order.
  std::string found;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (EqualsCaseBlind(candidate, name) && (found.empty() || candidate < found)) {
      found = candidate;
    }
  }
  closedir(dir);
  return found;
}

ResolvedPath ResolveDosPath(std::string_view dosName) {
  DosState& dos = Dos();
  ResolvedPath result;
  DosPathParts parts = ParseDosPath(dosName, dos.currentDrive, dos.currentDirs);
  result.drive = parts.drive;
  result.endsInName = parts.endsInName;
  result.lastHasWildcard = parts.lastHasWildcard;
  if (parts.error != kErrNone) {
    result.error = parts.error == kErrInvalidDrive ? kErrPathNotFound : parts.error;
    return result;
  }
  if (dos.driveRoots[parts.drive].empty()) {
    result.error = kErrPathNotFound;
    return result;
  }
  std::string host = HostPathOf(parts.drive, {});
  result.exists = true;
  result.isDirectory = true;
  for (size_t i = 0; i < parts.components.size(); ++i) {
    bool last = i + 1 == parts.components.size();
    const std::string& wanted = parts.components[i];
    std::string actual =
        (last && parts.lastHasWildcard) ? std::string() : FindCaseBlind(host, wanted);
    if (host.back() != '/') host += '/';
    if (actual.empty()) {
      if (!last) {
        result.error = kErrPathNotFound;
        return result;
      }
      result.components.push_back(wanted);
      host += wanted;
      result.exists = false;
      result.isDirectory = false;
      break;
    }
    host += actual;
    result.components.push_back(actual);
    struct stat st;
    bool isDir = stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!last && !isDir) {
      result.error = kErrPathNotFound;
      return result;
    }
    if (last) {
      result.exists = stat(host.c_str(), &st) == 0;
      result.isDirectory = isDir;
    }
  }
  result.hostPath = host;
  return result;
}

void SetUpDrives() {
  DosState& dos = Dos();
  const MachineConfig& config = TheMachine().config;
  for (int d = 0; d < kDriveCount; ++d) {
    std::string root = config.drives[d];
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    dos.driveRoots[d] = root;
    dos.currentDirs[d].clear();
  }
  if (dos.driveRoots[kDriveC].empty()) dos.driveRoots[kDriveC] = kDefaultDriveCRoot;
  dos.currentDrive = kDriveC;

  std::string working = config.workingDirectory;
  if (working.empty()) {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer)) working = buffer;
  }
  if (working.empty()) return;
  std::vector<std::string> root = SplitHostPath(RealFolder(dos.driveRoots[kDriveC]));
  std::vector<std::string> cwd = SplitHostPath(RealFolder(working));
  bool inside = cwd.size() >= root.size() && std::equal(root.begin(), root.end(), cwd.begin());
  if (inside) dos.currentDirs[kDriveC].assign(cwd.begin() + long(root.size()), cwd.end());
}

}  // namespace pc
