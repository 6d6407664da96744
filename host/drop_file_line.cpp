#include "host/drop_file_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "pc/util/drop_file_text.h"

namespace host {

namespace {

// The two lines are near the top; more is never needed.
constexpr size_t kHeadBytes = 4096;
constexpr size_t kCom1 = 0;

// What a descriptor is, for the message.
std::string KindOf(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return "something that cannot be looked at";
  if (S_ISREG(info.st_mode)) return "a file";
  if (S_ISFIFO(info.st_mode)) return "a pipe";
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (S_ISCHR(info.st_mode)) return isatty(fd) ? "a terminal" : "a character device";
  return "neither file, pipe nor socket";
}

bool IsSocket(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

bool IsStreamSocket(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

bool IsConnected(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

// Why fd cannot be the caller's line of that comm type, or "".
std::string HandleProblem(pc::Door32Comm comm, int fd) {
  if (fcntl(fd, F_GETFD) == -1) return "is not an open descriptor";
  if (comm == pc::Door32Comm::kTelnet) {
    if (!IsSocket(fd)) return "is " + KindOf(fd) + ", not a socket";
    if (!IsStreamSocket(fd)) return "is a socket, but not a stream socket";
    if (!IsConnected(fd)) return "is a socket that is not connected";
    return "";
  }
  if (!isatty(fd)) return "is " + KindOf(fd) + ", not a serial device or pty";
  return "";
}

bool HasSetting(const std::vector<std::string>& environment, const std::string& name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
      return true;
  }
  return false;
}

}  // namespace

std::string TakeDoor32Line(const std::string& hostPath, const std::vector<std::string>& environment,
                           SerialLineSettings& lines) {
  if (pc::KindOfDropFile(hostPath).kind != pc::DropFileKind::kDoor32) return "";
  if (HasSetting(environment, ComSettingName(int(kCom1)))) return "";
  // Read and closed before the handle is looked at: the file's own
  // descriptor could be the very number the handle names.
  std::string head(kHeadBytes, '\0');
  {
    std::ifstream in(hostPath, std::ios::binary);
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
  }
  std::vector<std::string_view> text = pc::DropFileLines(head);
  if (text.size() < size_t(pc::kDoor32HandleLine)) return "";
  std::optional<pc::Door32Comm> comm = pc::ParseDoor32Comm(text[pc::kDoor32CommLine - 1]);
  std::optional<int> fd = pc::ParseDoor32Handle(text[pc::kDoor32HandleLine - 1]);
  if (!comm || !fd || *comm == pc::Door32Comm::kLocal) return "";
  std::string problem = HandleProblem(*comm, *fd);
  if (!problem.empty()) {
    return "--dropfile: DOOR32.SYS puts a " +
           std::string(*comm == pc::Door32Comm::kTelnet ? "telnet" : "serial") +
           " caller on handle " + std::to_string(*fd) + ", which " + problem;
  }
  LineSpec& com1 = lines.com[kCom1];
  com1 = LineSpec{};
  com1.fd = *fd;
  com1.kind = *comm == pc::Door32Comm::kTelnet ? LineSpec::Kind::kFd : LineSpec::Kind::kTty;
  return "";
}

}  // namespace host
