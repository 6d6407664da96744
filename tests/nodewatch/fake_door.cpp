#include "tests/nodewatch/fake_door.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nodewatchtest {

namespace {

constexpr uint16_t kBlankCell = 0x0720;  // a blank in light grey on black

int MsLeft(std::chrono::steady_clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  until - std::chrono::steady_clock::now())
                  .count();
  return left < 0 ? 0 : int(left);
}

}  // namespace

FakeDoor::FakeDoor(const std::string& path) : path_(path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.data(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return;
  }
  listener_ = fd;
}

FakeDoor::~FakeDoor() {
  HangUp();
  if (listener_ >= 0) close(listener_);
  unlink(path_.c_str());
}

bool FakeDoor::Accept(std::chrono::milliseconds limit) {
  HangUp();
  pollfd p{listener_, POLLIN, 0};
  if (listener_ < 0 || poll(&p, 1, int(limit.count())) <= 0) return false;
  watcher_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  closed_ = false;
  decoder_ = host::MakeWatchDecoder(host::WatchSide::kDoor);
  keys_.clear();
  return watcher_ >= 0;
}

bool FakeDoor::Greet(const host::ScreenSnapshot& screen) {
  std::string bytes;
  host::EncodeWatchHello(bytes);
  host::EncodeWatchScreen(screen, bytes);
  return Send(bytes);
}

bool FakeDoor::Send(const std::string& bytes) {
  size_t sent = 0;
  while (watcher_ >= 0 && sent < bytes.size()) {
    ssize_t n = send(watcher_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return watcher_ >= 0;
}

bool FakeDoor::ReadSome(std::chrono::milliseconds limit) {
  if (watcher_ < 0 || closed_) return false;
  pollfd p{watcher_, POLLIN, 0};
  if (poll(&p, 1, int(limit.count())) <= 0) return false;
  uint8_t bytes[256];
  ssize_t n = recv(watcher_, bytes, sizeof bytes, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  return host::DecodeWatchBytes(decoder_, bytes, size_t(n),
                                [&](const host::WatchMessage& m) { keys_.push_back(m.key); });
}

std::optional<pc::KeyStroke> FakeDoor::NextKey(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (keys_.empty()) {
    if (!ReadSome(std::chrono::milliseconds(MsLeft(until))) && (closed_ || MsLeft(until) == 0))
      return std::nullopt;
  }
  pc::KeyStroke key = keys_.front();
  keys_.erase(keys_.begin());
  return key;
}

bool FakeDoor::WaitForClose(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!closed_ && MsLeft(until) > 0) ReadSome(std::chrono::milliseconds(MsLeft(until)));
  return closed_;
}

void FakeDoor::HangUp() {
  if (watcher_ >= 0) close(watcher_);
  watcher_ = -1;
}

host::ScreenSnapshot TextScreen(const std::vector<std::string>& rows) {
  host::ScreenSnapshot screen;
  screen.geometry.cursorRow = 0;
  screen.geometry.cursorColumn = 0;
  screen.cells.assign(size_t(screen.geometry.rows * screen.geometry.columns), kBlankCell);
  for (size_t r = 0; r < rows.size() && r < size_t(screen.geometry.rows); ++r) {
    for (size_t c = 0; c < rows[r].size() && c < size_t(screen.geometry.columns); ++c) {
      screen.cells[r * size_t(screen.geometry.columns) + c] =
          uint16_t((kBlankCell & 0xFF00) | uint8_t(rows[r][c]));
    }
  }
  return screen;
}

}  // namespace nodewatchtest
