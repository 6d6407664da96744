#include "host/event_log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "host/log_text.h"

namespace host {

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any file made

struct EventLog {
  std::mutex mutex;
  int fd = -1;
  bool owned = false;
  bool regularFile = false;
  std::string tag;
  bool held = false;
  std::vector<std::string> heldLines;
  size_t linesNotHeld = 0;
};

EventLog& TheLog() {
  static EventLog log;
  return log;
}

// A file takes every write; a pipe, socket or terminal only what it has
// room for now (a pipe a whole line up to PIPE_BUF bytes, in one piece).
bool ReadyForLine(const EventLog& log) {
  if (log.regularFile) return true;
  pollfd p{log.fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

void Emit(EventLog& log, const std::string& line) {
  if (log.fd < 0 || !ReadyForLine(log)) return;
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = write(log.fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

void EmitHeld(EventLog& log) {
  for (const std::string& line : log.heldLines) Emit(log, line);
  if (log.linesNotHeld > 0) {
    Emit(log, FormatLogLine(std::time(nullptr), log.tag,
                            std::to_string(log.linesNotHeld) +
                                " more log lines came while the screen was shown and are lost"));
  }
  log.heldLines.clear();
  log.linesNotHeld = 0;
}

}  // namespace

int OpenLogFile(const std::string& path, std::string& error) {
  // Non-blocking: a FIFO without a reader is refused rather than waited
  // for, and later writes to one never stall the program.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                kNewFileMode);
  if (fd < 0) {
    error = "cannot open the log file '" + path + "': " + std::strerror(errno);
    return -1;
  }
  return fd;
}

void StartLog(int fd, bool owned, std::string tag) {
  StopLog();
  EventLog& log = TheLog();
  std::lock_guard lock(log.mutex);
  struct stat info;
  log.fd = fd;
  log.owned = owned;
  log.regularFile = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  log.tag = std::move(tag);
}

void StopLog() {
  EventLog& log = TheLog();
  std::lock_guard lock(log.mutex);
  EmitHeld(log);
  log.held = false;
  if (log.owned && log.fd >= 0) close(log.fd);
  log.fd = -1;
  log.owned = false;
}

bool LogStarted() {
  EventLog& log = TheLog();
  std::lock_guard lock(log.mutex);
  return log.fd >= 0;
}

void WriteLogLine(std::string_view text) {
  EventLog& log = TheLog();
  std::lock_guard lock(log.mutex);
  if (log.fd < 0) return;
  std::string line = FormatLogLine(std::time(nullptr), log.tag, text);
  if (!log.held) return Emit(log, line);
  if (log.heldLines.size() < kMostHeldLogLines) {
    log.heldLines.push_back(std::move(line));
  } else {
    ++log.linesNotHeld;
  }
}

void HoldLogLines() {
  EventLog& log = TheLog();
  std::lock_guard lock(log.mutex);
  log.held = true;
}

void ReleaseLogLines() {
  EventLog& log = TheLog();
  std::lock_guard lock(log.mutex);
  log.held = false;
  EmitHeld(log);
}

}  // namespace host
