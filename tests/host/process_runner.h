// Runs vpcdemo as a real process for the end-to-end tests.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace host {

inline std::string DemoPath() { return std::string(GLYPH_BUILD_DIR) + "/tools/vpcdemo/vpcdemo"; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A scratch folder that goes away with the test.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    char name[] = "/tmp/host_e2e_XXXXXX";
    path = mkdtemp(name) ? name : "/tmp";
  }
  ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string operator/(const std::string& file) const { return path + "/" + file; }
};

// Exit status of a shell command line (-1 when it did not end normally).
inline int RunShell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace host
