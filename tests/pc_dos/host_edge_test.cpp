// DOS and the runtime reach the host only through their interfaces (the
// drives; the runtime's host traps): no file of pc/dos includes a POSIX
// header, and no file of pc/runtime a signal or jump header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// "file: #include <x>" for every line of a folder's sources that includes
// one of the headers.
std::vector<std::string> IncludesOf(const std::string& folder,
                                    const std::vector<std::string>& headers) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include <", 0) != 0) continue;
      std::string header = line.substr(10, line.find('>') - 10);
      for (const std::string& h : headers) {
        bool match = h.back() == '/' ? header.rfind(h, 0) == 0 : header == h;
        if (match) found.push_back(entry.path().filename().string() + ": " + line);
      }
    }
  }
  return found;
}

TEST(HostEdge, DosHasNoPosixInclude) {
  EXPECT_EQ(IncludesOf(std::string(GLYPH_SOURCE_DIR) + "/pc/dos",
                       {"fcntl.h", "unistd.h", "sys/", "dirent.h", "limits.h", "stdlib.h",
                        "sched.h", "signal.h", "pthread.h"}),
            std::vector<std::string>{});
}

TEST(HostEdge, RuntimeHasNoSignalOrJumpInclude) {
  EXPECT_EQ(IncludesOf(std::string(GLYPH_SOURCE_DIR) + "/pc/runtime",
                       {"csignal", "csetjmp", "signal.h", "setjmp.h", "ucontext.h", "pthread.h"}),
            std::vector<std::string>{});
}

}  // namespace
