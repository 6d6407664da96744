#include "tests/wall/wall_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

namespace {

constexpr int kWallLines = 10;
constexpr size_t kLargestWallBytes = 16 * 1024;

bool TenWholeLines(std::string_view bytes) {
  int lines = 0;
  for (size_t at = bytes.find("\r\n"); at != std::string_view::npos;
       at = bytes.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines == kWallLines && bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n";
}

[[noreturn]] void ReadUntilStopped(const std::filesystem::path& wall, int report) {
  // The parent's SIGTERM, held back, says when to stop.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  char ready = 1;
  if (write(report, &ready, 1) != 1) _exit(1);
  WallReader::Counts counts;
  static char buffer[kLargestWallBytes];
  for (;;) {
    int fd = open(wall.c_str(), O_RDONLY);
    if (fd < 0) {
      ++counts.missing;
    } else {
      size_t size = 0;
      for (ssize_t got; (got = read(fd, buffer + size, sizeof buffer - size)) > 0;) {
        size += size_t(got);
      }
      close(fd);
      if (!TenWholeLines(std::string_view(buffer, size))) ++counts.broken;
    }
    ++counts.reads;
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGTERM)) break;
  }
  _exit(write(report, &counts, sizeof counts) == sizeof counts ? 0 : 1);
}

}  // namespace

WallReader::WallReader(const std::filesystem::path& wall) {
  int ends[2];
  if (pipe(ends) != 0) return;
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    ReadUntilStopped(wall, ends[1]);
  }
  close(ends[1]);
  report_ = ends[0];
  char ready = 0;
  if (child > 0 && read(report_, &ready, 1) == 1) {
    pid_ = child;
  } else if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

WallReader::~WallReader() {
  Stop();
  if (report_ >= 0) close(report_);
}

WallReader::Counts WallReader::Stop() {
  Counts counts;
  if (pid_ <= 0) return counts;
  kill(pid_, SIGTERM);
  if (read(report_, &counts, sizeof counts) != ssize_t(sizeof counts)) counts = Counts{};
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return counts;
}
