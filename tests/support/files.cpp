#include "tests/support/files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace testsupport {

namespace {
constexpr std::string_view kDosLineEnd = "\r\n";
constexpr std::string_view kUniqueSuffix = "XXXXXX";  // what mkdtemp fills in
}  // namespace

bool FolderSettled(const std::string& folder) {
  struct stat st;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return stat(folder.c_str(), &st) == 0 && st.st_ctim.tv_sec + 2 <= now.tv_sec &&
         st.st_mtim.tv_sec + 2 <= now.tv_sec;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> DosLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0;;) {
    size_t end = bytes.find(kDosLineEnd, at);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + kDosLineEnd.size();
  }
  return lines;
}

std::string BaseOnAnotherFileSystem(const std::filesystem::path& than) {
  struct stat mine {
  }, other{};
  if (stat(than.c_str(), &mine) != 0) return {};
  for (const char* base : {"/dev/shm", "/run", "/var/tmp"}) {
    if (stat(base, &other) == 0 && other.st_dev != mine.st_dev && access(base, W_OK) == 0) {
      return base;
    }
  }
  return {};
}

ScratchFolder::ScratchFolder(const std::string& prefix, const std::string& base) {
  std::filesystem::path under =
      base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base);
  std::string pattern = (under / (prefix + std::string(kUniqueSuffix))).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::filesystem::filesystem_error("no scratch folder", pattern,
                                            std::error_code(errno, std::generic_category()));
  }
  path = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace testsupport
