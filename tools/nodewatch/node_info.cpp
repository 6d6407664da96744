/*
 * Writes and reads the small text file of a call's facts. Writing cleans the values, fills a
 * temporary file and renames it into place; reading takes a bounded amount from a regular file and
 * parses it leniently. Both sides share the key names, and InfoPathForSocket gives them the same
 * path for the same socket.
 */
#include "tools/nodewatch/node_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nodewatch {

namespace {

constexpr char kCallerKey[] = "caller";
constexpr char kStartKey[] = "start";
constexpr char kTemporarySuffix[] = ".new";
constexpr mode_t kInfoMode = 0600;
// What is read of a file at most: a few lines of facts.
constexpr size_t kMaxInfoBytes = 4096;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;

std::string OneLine(const std::string& value) {
  std::string line = value;
  for (char& c : line) {
    // Compared unsigned, so code page 437 letters from 0x80 up stay as they are instead of
    // counting as negative control bytes.
    uint8_t u = uint8_t(c);
    if (u < kFirstPrintable || u == kDelete) c = ' ';
  }
  return line;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from what was taken.
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

std::string FormatCallStart(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  // sizeof the pattern is its 19 characters plus the NUL, just what strftime needs for a
  // four-digit year.
  char text[sizeof "YYYY-MM-DD HH:MM:SS"] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string InfoPathForSocket(const std::string& socketPath) {
  std::string base = socketPath;
  size_t suffix = sizeof kSocketSuffix - 1;
  // A path without the suffix is kept whole and just gets ".info" added.
  if (base.size() > suffix && base.compare(base.size() - suffix, suffix, kSocketSuffix) == 0)
    base.resize(base.size() - suffix);
  return base + kInfoSuffix;
}

std::string FormatNodeInfo(const NodeInfo& info) {
  return std::string(kCallerKey) + "=" + OneLine(info.caller) + "\n" + kStartKey + "=" +
         OneLine(info.start) + "\n";
}

NodeInfo ParseNodeInfo(const std::string& text) {
  NodeInfo info;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a line break still counts.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Stops instead of skipping, but facts read before the long line are kept.
    if (line.size() > kMaxInfoLine) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    // Split at the first '=', so "caller=A=B" gives the value "A=B". When a key comes twice, the
    // later line wins.
    std::string value = line.substr(equals + 1);
    if (key == kCallerKey)
      info.caller = value;
    else if (key == kStartKey)
      info.start = value;
  }
  return info;
}

std::string WriteNodeInfo(const std::string& path, const NodeInfo& info) {
  std::string temporary = path + kTemporarySuffix;
  // O_TRUNC lets a temporary file left by an interrupted write be used again, and O_NOFOLLOW
  // refuses a link in its place.
  int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kInfoMode);
  if (fd < 0) return "cannot write " + temporary + ": " + std::strerror(errno);
  bool written = WriteAll(fd, FormatNodeInfo(info));
  int savedErrno = errno;
  // A failed close counts as a failed write, since some errors show up only there. An earlier
  // write error keeps its own errno.
  if (close(fd) != 0 && written) {
    written = false;
    savedErrno = errno;
  }
  if (!written) {
    unlink(temporary.c_str());
    return "cannot write " + temporary + ": " + std::strerror(savedErrno);
  }
  // The temporary name is in the same folder, so rename replaces the old file in one step and a
  // reader sees either the old facts or the new.
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    savedErrno = errno;
    unlink(temporary.c_str());
    return "cannot rename " + temporary + " to " + path + ": " + std::strerror(savedErrno);
  }
  return "";
}

std::optional<NodeInfo> ReadNodeInfo(const std::string& path) {
  // Not followed, and no waiting on a fifo someone put there.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  // Checked on the open descriptor, so the file tested is the very one read.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string text(kMaxInfoBytes, '\0');
  size_t have = 0;
  while (have < text.size()) {
    ssize_t n = read(fd, text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += size_t(n);
  }
  close(fd);
  // Drops the unused zero bytes after what was read, which could otherwise end up in the last
  // value.
  text.resize(have);
  return ParseNodeInfo(text);
}

}  // namespace nodewatch
