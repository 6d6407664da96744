#include "tests/support/watch/watch_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/cp437.h"

namespace host {

namespace {

constexpr size_t kReadChunk = 65536;

}  // namespace

WatchClient::~WatchClient() { Close(); }

bool WatchClient::Connect(const std::string& path) {
  Close();
  decoder = MakeWatchDecoder(WatchSide::kWatcher);
  screen = ScreenSnapshot{};
  haveScreen = ended = closed = broken = messageAfterEnd = false;
  hellos = version = screens = rowMessages = bells = 0;
  bytesRead = 0;
  endText.clear();
  fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  memcpy(address.sun_path, path.data(), path.size());
  return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool WatchClient::ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  WatchSink apply = [this](const WatchMessage& m) {
    if (ended) messageAfterEnd = true;
    switch (m.type) {
      case WatchMessageType::kHello:
        ++hellos;
        version = m.version;
        break;
      case WatchMessageType::kScreen:
        ++screens;
        screen = m.screen;
        haveScreen = true;
        break;
      case WatchMessageType::kRows:
        ++rowMessages;
        if (!haveScreen || !ApplyScreenRows(screen, m.rows)) broken = true;
        break;
      case WatchMessageType::kBell:
        ++bells;
        break;
      case WatchMessageType::kEnd:
        ended = true;
        endText = m.text;
        break;
      case WatchMessageType::kKey:
        broken = true;
        break;
    }
  };
  while (!done()) {
    if (closed || broken || fd < 0) return done();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return done();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    static uint8_t bytes[kReadChunk];
    ssize_t n = read(fd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closed = true;
      continue;
    }
    bytesRead += size_t(n);
    if (!DecodeWatchBytes(decoder, bytes, size_t(n), apply)) broken = true;
  }
  return true;
}

bool WatchClient::ReadToEnd(std::chrono::milliseconds limit) {
  return ReadUntil([this] { return closed; }, limit);
}

void WatchClient::SendKey(const pc::KeyStroke& key) {
  std::string message;
  EncodeWatchKey(key, message);
  SendBytes(message);
}

void WatchClient::SendBytes(const std::string& bytes) {
  if (fd >= 0) (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void WatchClient::Close() {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string WatchClient::Row(int row) const {
  std::string text;
  if (!haveScreen || row < 0 || row >= screen.geometry.rows) return text;
  for (int c = 0; c < screen.geometry.columns; ++c) {
    text += Cp437GlyphUtf8(CellChar(screen.cells[size_t(row * screen.geometry.columns + c)]));
  }
  return text;
}

bool WatchClient::Shows(const std::string& text) const {
  for (int r = 0; haveScreen && r < screen.geometry.rows; ++r) {
    if (Row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace host
