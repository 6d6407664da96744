/*
 * Opens a client connection to a Unix stream socket and turns each way it can fail into a line of
 * text. The path is checked for length and type before a socket is made, and from then on every
 * failure closes the descriptor. On success the caller owns the descriptor.
 */
#include "tools/nodewatch/door_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nodewatch {

namespace {

std::string Failure(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
      return path + ": no such socket (no door serves its screen there)";
    case ECONNREFUSED:
      return path + ": nobody serves this socket (the door has ended)";
    case EACCES:
    case EPERM:
      return path + ": permission denied (the socket and its folder are the door's user's)";
    case ENOTDIR:
      return path + ": a part of the path is not a folder";
    default:
      return path + ": " + std::strerror(error);
  }
}

}  // namespace

int ConnectToDoor(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = path + ": too long for a socket address (at most " +
            std::to_string(sizeof address.sun_path - 1) + " bytes)";
    return -1;
  }
  struct stat status {};
  // A stat that fails is let through: connect then fails too, and its errno picks the message.
  if (stat(path.c_str(), &status) == 0 && !S_ISSOCK(status.st_mode)) {
    error = path + ": not a socket";
    return -1;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot make a socket: ") + std::strerror(errno);
    return -1;
  }
  int rc;
  do {
    rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // The message is built before close, which may change errno.
    error = Failure(path, errno);
    close(fd);
    return -1;
  }
  // Set only after connecting, because a non-blocking connect could return before the connection
  // is made.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace nodewatch
