#include "tests/remote/door_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>
#include <thread>

#include "wall/wall.h"

namespace remotetest {

namespace {

const std::string kDoor = std::string(GLYPH_BUILD_DIR) + "/wall/glyphrack";
constexpr int kDoorCallerFd = 3;
constexpr time_t kLongAgo = 946684800;  // 2000-01-01
constexpr time_t kSecondsPerDay = 86400;

// Telnet command bytes (RFC 854).
constexpr uint8_t kIac = 255;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kWill = 251;
constexpr uint8_t kDont = 254;

}  // namespace

NodeFolder::NodeFolder() {
  char name[] = "/tmp/glyremXXXXXX";
  path = mkdtemp(name);
}

NodeFolder::~NodeFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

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
  std::ifstream in(File(std::string(kWallFileName)), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string NodeFolder::LastWallLine() const {
  std::vector<std::string> lines = WallLines();
  return lines.empty() ? "" : lines.back();
}

DoorChild StartDoorProcess(const NodeFolder& folder, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, int passFd, int stdinFd,
                           int stdoutFd, int stderrFd) {
  std::vector<std::string> env = environment;
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{kDoor};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::string dir = folder.path.string();

  // A caller that hangs up must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  DoorChild child;
  child.pid = fork();
  if (child.pid != 0) return child;
  signal(SIGPIPE, SIG_DFL);
  // A test that dies leaves no door behind.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int devNull = open("/dev/null", O_RDWR);
  dup2(stdinFd >= 0 ? stdinFd : devNull, STDIN_FILENO);
  dup2(stdoutFd >= 0 ? stdoutFd : devNull, STDOUT_FILENO);
  if (stderrFd >= 0) dup2(stderrFd, STDERR_FILENO);
  if (passFd >= 0) {
    if (passFd == kDoorCallerFd)
      fcntl(kDoorCallerFd, F_SETFD, 0);
    else
      dup2(passFd, kDoorCallerFd);
  }
  // Nothing else of the test reaches the door.
  for (int fd = kDoorCallerFd + (passFd >= 0 ? 1 : 0); fd < 1024; ++fd) close(fd);
  if (chdir(dir.c_str()) != 0) _exit(127);
  execve(kDoor.c_str(), argv.data(), envp.data());
  _exit(127);
}

int WaitForExit(DoorChild& child, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) break;
    if (std::chrono::steady_clock::now() >= until) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      child.pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  child.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

std::string DefaultWallLine() { return std::string(kDefaultWallLine); }

}  // namespace remotetest
