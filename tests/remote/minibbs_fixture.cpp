#include "tests/remote/minibbs_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

namespace remotetest {

const std::string kMinibbs = std::string(GLYPH_BUILD_DIR) + "/tools/minibbs/minibbs";

Minibbs::Minibbs(const NodeFolder& folder, const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<std::string> argStrings{"--listen", "127.0.0.1:0", "--dir", folder.path.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  // As every child of the tests it dies with the test; its doors follow it.
  child_ =
      testsupport::Start({.program = kMinibbs,
                          .args = argStrings,
                          .environment = std::vector<std::string>{"VPC_CLOCK=1996-12-21T12:00:00"},
                          .stdoutFd = out[1]});
  close(out[1]);
  log_ = out[0];
  std::optional<std::string> line = NextLogLine();
  if (!line) return;
  firstLine_ = *line;
  std::smatch m;
  if (std::regex_search(firstLine_, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)")))
    port_ = uint16_t(std::stoi(m[1]));
}

Minibbs::~Minibbs() {
  testsupport::Stop(child_);
  if (log_ >= 0) close(log_);
}

std::optional<std::string> Minibbs::NextLogLine(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd p{log_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return std::nullopt;
    char bytes[4096];
    ssize_t n = read(log_, bytes, sizeof bytes);
    if (n <= 0) return std::nullopt;
    pending_.append(bytes, size_t(n));
  }
}

int Minibbs::Connect() const {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace remotetest
