#include "tools/nodewatch/watch_session.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/poller.h"
#include "host/terminal.h"
#include "tools/nodewatch/watch_view.h"
#include "tools/nodewatch/watcher_terminal.h"

namespace nodewatch {

namespace {

constexpr size_t kReadChunk = 65536;
constexpr char kBell[] = "\a";

struct Session {
  int doorFd = -1;
  WatchView view;
  TerminalKeys keys;
  host::PainterState painter;
  std::string toDoor;  // keys encoded, not yet sent
  bool detach = false;
  int64_t lastBellNs = 0;
  bool bellRung = false;
};

void OnKey(Session& s, const pc::KeyStroke& typed) {
  if (s.detach) return;  // keys after the detach key stay with the watcher
  pc::KeyStroke toDoor;
  switch (KeyForDoor(typed, toDoor)) {
    case KeyAction::kDetach:
      s.detach = true;
      return;
    case KeyAction::kIgnore:
      return;
    case KeyAction::kSend:
      if (s.toDoor.size() < kMaxUnsentKeyBytes) host::EncodeWatchKey(toDoor, s.toDoor);
      return;
  }
}

// False when the connection is gone.
bool SendKeys(Session& s) {
  while (!s.toDoor.empty()) {
    ssize_t n = send(s.doorFd, s.toDoor.data(), s.toDoor.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    s.toDoor.erase(0, size_t(n));
  }
  return true;
}

// False when the connection is gone (end of stream or an error).
bool ReadDoor(Session& s) {
  static uint8_t bytes[kReadChunk];
  for (;;) {
    ssize_t n = recv(s.doorFd, bytes, sizeof bytes, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    if (!FeedDoorBytes(s.view, bytes, size_t(n)) || s.view.endText) return true;
  }
}

void RingBells(Session& s) {
  if (s.view.bells == 0) return;
  s.view.bells = 0;
  int64_t now = host::HostNowNs();
  if (s.bellRung && now - s.lastBellNs < kWatcherBellIntervalNs) return;
  s.bellRung = true;
  s.lastBellNs = now;
  host::WriteToTerminal(kBell);
}

SessionResult Finish(Session& s, SessionEnd how, const std::string& text) {
  close(s.doorFd);
  SessionResult result;
  result.how = how;
  result.text = text;
  result.haveScreen = s.view.haveScreen;
  result.lastScreen = s.view.screen;
  return result;
}

}  // namespace

SessionResult WatchDoor(int doorFd, int inFd) {
  Session s;
  s.doorFd = doorFd;
  s.keys.fd = inFd;
  auto onKey = [&s](const pc::KeyStroke& key) { OnKey(s, key); };
  for (;;) {
    pollfd fds[2] = {{doorFd, short(POLLIN | (s.toDoor.empty() ? 0 : POLLOUT)), 0},
                     {inFd, POLLIN, 0}};
    WaitForFds(fds, s.keys.open ? 2 : 1, EscapeDeadlineNs(s.keys));
    if (fds[1].revents) ReadTerminalKeys(s.keys, onKey);
    ExpireTerminalKeys(s.keys, onKey);
    bool connected = true;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) connected = ReadDoor(s);
    if (connected && !SendKeys(s)) connected = false;
    if (!s.view.fault.empty()) return Finish(s, SessionEnd::kFailed, s.view.fault);
    if (s.view.haveScreen) PaintOnTerminal(s.painter, s.view.screen);
    RingBells(s);
    if (s.view.endText) return Finish(s, SessionEnd::kDoorEnded, *s.view.endText);
    if (s.detach) return Finish(s, SessionEnd::kDetached, "");
    if (!s.keys.open) return Finish(s, SessionEnd::kHungUp, "");
    if (!connected) {
      return Finish(s, SessionEnd::kFailed,
                    s.view.greeted ? "the door's connection broke off without an end"
                                   : "the door closed the connection without a greeting "
                                     "(it takes watchers of its own user and root only)");
    }
  }
}

}  // namespace nodewatch
