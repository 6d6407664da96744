#include "host/watch_listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

constexpr mode_t kSocketMode = 0600;
// What bind leaves off the new socket's mode: all but the owner's read and
// write, so that it is never reachable by others, not even for a moment.
constexpr mode_t kSocketUmask = 0177;
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ModeText(mode_t mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, path.data(), path.size());
  return address;
}

// The folder must be the door's user's and closed to everyone else.
std::string CheckFolder(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return "the folder " + Quoted(folder) + " does not exist";
  if (!S_ISDIR(info.st_mode)) return Quoted(folder) + " is not a folder";
  if (info.st_uid != geteuid())
    return "the folder " + Quoted(folder) +
           " belongs to another user; the socket needs a folder of its own user";
  if (info.st_mode & kOthersBits) {
    return "the folder " + Quoted(folder) + " is open to group or others (mode " +
           ModeText(info.st_mode) +
           "); the socket needs a folder only its owner can enter (chmod 700)";
  }
  return {};
}

// What is at the path already: nothing, or a dead door's socket (removed).
std::string ClearPath(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return "cannot look at " + Quoted(path) + ": " + strerror(errno);
  }
  if (!S_ISSOCK(info.st_mode))
    return Quoted(path) +
           " is taken by something that is not a socket; remove it or choose another path";
  int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return std::string("cannot make a socket: ") + strerror(errno);
  sockaddr_un address = AddressOf(path);
  int result = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  int why = errno;
  close(probe);
  if (result == 0 || why == EAGAIN || why == EINPROGRESS)
    return "a program is serving on the socket " + Quoted(path) + " already";
  if (why != ECONNREFUSED)
    return "cannot tell whether the socket " + Quoted(path) + " is in use: " + strerror(why);
  // Nobody listens: a door that ended without removing it.
  if (unlink(path.c_str()) != 0 && errno != ENOENT)
    return "cannot remove the dead socket " + Quoted(path) + ": " + strerror(errno);
  return {};
}

}  // namespace

int OpenWatchListener(const std::string& path, WatchSocketFile& file, std::string& error) {
  if (path.empty()) {
    error = "needs the socket's path";
    return -1;
  }
  if (path.size() > kMaxWatchPathBytes) {
    error = "the socket path " + Quoted(path) + " is " + std::to_string(path.size()) +
            " bytes long; a socket's path holds at most " + std::to_string(kMaxWatchPathBytes);
    return -1;
  }
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  error = CheckFolder(folder);
  if (error.empty()) error = ClearPath(path);
  if (!error.empty()) return -1;

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot make a socket: ") + strerror(errno);
    return -1;
  }
  sockaddr_un address = AddressOf(path);
  mode_t savedUmask = umask(kSocketUmask);
  int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  int why = errno;
  umask(savedUmask);
  struct stat info;
  if (bound != 0 || chmod(path.c_str(), kSocketMode) != 0 || lstat(path.c_str(), &info) != 0 ||
      listen(fd, kWatchBacklog) != 0) {
    if (bound == 0) {
      why = errno;
      unlink(path.c_str());
    }
    error = "cannot serve on " + Quoted(path) + ": " + strerror(why);
    close(fd);
    return -1;
  }
  file = WatchSocketFile{path, info.st_dev, info.st_ino};
  return fd;
}

bool WatchPeerAllowed(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == geteuid() || peer.uid == 0;
}

void RemoveWatchSocketFile(const WatchSocketFile& file) {
  if (file.path.empty()) return;
  struct stat info;
  if (lstat(file.path.c_str(), &info) != 0) return;
  if (info.st_dev == file.device && info.st_ino == file.inode) unlink(file.path.c_str());
}

}  // namespace host
