#include "tests/wall/process_fixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace {
const std::string kDoor = std::string(GLYPH_BUILD_DIR) + "/wall/glyphrack";
}

pid_t StartDoor(const std::filesystem::path& folder, const std::vector<std::string>& settings,
                long fileSizeLimit) {
  pid_t child = fork();
  if (child != 0) return child;
  if (chdir(folder.c_str()) != 0) _exit(127);
  if (fileSizeLimit > 0) {
    rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
    // A write past the limit then fails with an error instead of ending the
    // process.
    signal(SIGXFSZ, SIG_IGN);
  }
  std::vector<char*> env;
  for (const std::string& s : settings) env.push_back(const_cast<char*>(s.c_str()));
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(kDoor.c_str()), nullptr};
  execve(kDoor.c_str(), argv, env.data());
  _exit(127);
}

int WaitForDoor(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> DumpRows(const std::filesystem::path& dump) {
  std::ifstream in(dump);
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}
