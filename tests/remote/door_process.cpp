#include "tests/remote/door_process.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utime.h>

#include "wall/wall.h"

namespace remotetest {

namespace {

const std::string kDoor = std::string(GLYPH_BUILD_DIR) + "/wall/glyphrack";
constexpr time_t kLongAgo = 946684800;  // 2000-01-01
constexpr time_t kSecondsPerDay = 86400;

// Telnet command bytes (RFC 854).
constexpr uint8_t kIac = 255;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kWill = 251;
constexpr uint8_t kDont = 254;

}  // namespace

void NodeFolder::WriteBbsFiles(const minibbs::CallFacts& call) {
  ASSERT_EQ(minibbs::WriteNodeFiles(path.string(), call), "");
  utimbuf times{kLongAgo, kLongAgo};
  utime(minibbs::DropFilePath(path.string(), call.node).c_str(), &times);
}

bool NodeFolder::DropFileWrittenBack(int node) const {
  auto written = std::filesystem::last_write_time(minibbs::DropFilePath(path.string(), node));
  return std::chrono::file_clock::to_sys(written) >
         std::chrono::system_clock::from_time_t(kLongAgo + kSecondsPerDay);
}

std::vector<std::string> NodeFolder::WallLines() const {
  return testsupport::DosLines(testsupport::ReadFile(File(std::string(kWallFileName))));
}

std::string NodeFolder::LastWallLine() const {
  std::vector<std::string> lines = WallLines();
  return lines.empty() ? "" : lines.back();
}

DoorChild StartDoorProcess(const NodeFolder& folder, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, int passFd, int stdinFd,
                           int stdoutFd, int stderrFd) {
  // A caller that hangs up must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  return testsupport::Start({.program = kDoor,
                             .args = args,
                             .environment = environment,
                             .folder = folder.path,
                             .stdinFd = stdinFd >= 0 ? stdinFd : testsupport::kNullFd,
                             .stdoutFd = stdoutFd >= 0 ? stdoutFd : testsupport::kNullFd,
                             .stderrFd = stderrFd >= 0 ? stderrFd : testsupport::kInheritFd,
                             .passFd = passFd});
}

TcpPair LoopbackPair() {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 1);
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  TcpPair pair;
  pair.caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  connect(pair.caller, reinterpret_cast<sockaddr*>(&address), sizeof address);
  pair.door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  return pair;
}

bool CallerScreen::ReadSome(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return true;
  uint8_t buffer[4096];
  ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  // 0 data, 1 after IAC, 2 option byte, 3 in subnegotiation, 4 IAC there.
  for (ssize_t i = 0; i < n; ++i) {
    uint8_t b = buffer[i];
    switch (state_) {
      case 0:
        if (b == kIac)
          state_ = 1;
        else
          seen_.push_back(char(b));
        break;
      case 1:
        if (b == kIac) {
          seen_.push_back(char(b));
          state_ = 0;
        } else if (b >= kWill && b <= kDont) {
          state_ = 2;
        } else {
          state_ = b == kSb ? 3 : 0;
        }
        break;
      case 2:
        state_ = 0;
        break;
      case 3:
        if (b == kIac) state_ = 4;
        break;
      default:
        state_ = b == kSe ? 0 : 3;
        break;
    }
  }
  return true;
}

bool CallerScreen::WaitFor(const std::string& text, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (seen_.find(text) == std::string::npos) {
    if (closed_ || std::chrono::steady_clock::now() >= until) return false;
    ReadSome(10);
  }
  return true;
}

bool CallerScreen::WaitForClose(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!closed_) {
    if (std::chrono::steady_clock::now() >= until) return false;
    ReadSome(10);
  }
  return true;
}

bool CallerScreen::Send(const std::string& bytes) {
  // write, not send: the caller may be a pty or a pipe.
  return write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

bool CallerScreen::Type(const std::string& keys, int keysFd, std::chrono::milliseconds limit) {
  int fd = keysFd >= 0 ? keysFd : fd_;
  for (size_t i = 0; i < keys.size(); ++i) {
    size_t before = seen_.size();
    if (write(fd, &keys[i], 1) != 1) return false;
    if (i + 1 == keys.size()) break;  // the last key's answer is the caller's to wait for
    auto until = std::chrono::steady_clock::now() + limit;
    while (seen_.size() == before) {
      if (closed_ || std::chrono::steady_clock::now() >= until) return false;
      ReadSome(10);
    }
  }
  return true;
}

std::string DefaultWallLine() { return std::string(kDefaultWallLine); }

}  // namespace remotetest
