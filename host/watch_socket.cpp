#include "host/watch_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <vector>

#include "host/local_keyboard.h"
#include "host/poller.h"
#include "host/screen_snapshot.h"
#include "host/sysop_terminal.h"
#include "host/watch_change.h"
#include "host/watch_listener.h"
#include "host/watch_protocol.h"
#include "pc/bios/speaker.h"
#include "pc/core/interrupts.h"

namespace host {

namespace {

constexpr size_t kReadChunk = 512;
constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;
// At the end, what a watcher still sends is read away (so that closing
// does not reset its connection before it read the end) up to this much.
constexpr int kEndDrainReads = 16;
constexpr char kSpareFile[] = "/dev/null";

struct Watcher {
  int fd = -1;
  WatchDecoder decoder = MakeWatchDecoder(WatchSide::kDoor);
  // Whole messages; the front one may be partly sent.
  std::deque<std::string> queued;
  size_t frontSent = 0;
  size_t queuedBytes = 0;
  // Changes were dropped: the whole screen follows once the queue is empty.
  bool behind = false;
  bool pollingOutput = false;
  bool gone = false;
};

struct WatchSocket {
  bool open = false;
  // The door's process: a child forked for a host command that comes to an
  // end of its own before its exec ends nothing of the door's.
  pid_t owner = 0;
  int listenFd = -1;
  // Kept open so that a watcher can still be taken off the backlog and
  // hung up on when the door has no descriptor left: else the listening
  // socket would stay ready and every wait end at once.
  int spareFd = -1;
  WatchSocketFile file;
  std::vector<Watcher> watchers;
  bool hooksAdded = false;
  bool bells = true;  // the speaker's tones go to the watchers
  // The screen as the watchers that are not behind have it.
  ScreenSnapshot sent;
  bool sentValid = false;
  int64_t lastFrameNs = 0;
  bool framePending = false;
  bool bellRung = false;
  int64_t lastBellNs = 0;
  std::string signalEnd;  // the end message a fatal signal sends
};

WatchSocket& Socket() {
  static WatchSocket socket;
  return socket;
}

// For the fatal signal's last screen: no allocation there.
uint8_t g_lastScreen[kMaxWatchMessageBytes];

Watcher* FindWatcher(int fd) {
  for (Watcher& w : Socket().watchers) {
    if (w.fd == fd && !w.gone) return &w;
  }
  return nullptr;
}

void Drop(Watcher& w) { w.gone = true; }

// Closes the watchers dropped.
void Sweep() {
  std::vector<Watcher>& all = Socket().watchers;
  for (Watcher& w : all) {
    if (!w.gone) continue;
    UnregisterFd(w.fd);
    close(w.fd);
  }
  all.erase(std::remove_if(all.begin(), all.end(), [](const Watcher& w) { return w.gone; }),
            all.end());
}

// Drops what is queued but the message the watcher is in the middle of.
void DropQueued(Watcher& w) {
  while (w.queued.size() > (w.frontSent > 0 ? 1u : 0u)) {
    w.queuedBytes -= w.queued.back().size();
    w.queued.pop_back();
  }
}

void Enqueue(Watcher& w, const std::string& message) {
  w.queued.push_back(message);
  w.queuedBytes += message.size();
}

void OnWatcherEvents(int fd, short revents);

void PollOutput(Watcher& w, bool on) {
  if (w.pollingOutput == on) return;
  w.pollingOutput = on;
  int fd = w.fd;
  RegisterFd(fd, short(POLLIN | (on ? POLLOUT : 0)),
             [fd](short revents) { OnWatcherEvents(fd, revents); });
}

std::string WholeScreen() {
  std::string message;
  EncodeWatchScreen(Socket().sent, message);
  return message;
}

// Sends what the socket takes now. `writable`: poll said the socket takes
// more (most of its buffer is free), so a watcher that fell behind and
// has taken all that was queued is given the whole screen again.
void Flush(Watcher& w, bool writable = false) {
  while (!w.gone) {
    bool full = false;
    while (!w.queued.empty()) {
      const std::string& front = w.queued.front();
      ssize_t n = send(w.fd, front.data() + w.frontSent, front.size() - w.frontSent, kSendFlags);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          full = true;
        } else {
          Drop(w);  // EPIPE: it hung up
        }
        break;
      }
      w.frontSent += size_t(n);
      if (w.frontSent < front.size()) continue;
      w.queuedBytes -= front.size();
      w.queued.pop_front();
      w.frontSent = 0;
    }
    if (full || !w.behind || !writable || w.gone) break;
    w.behind = false;
    Enqueue(w, WholeScreen());
  }
  // A watcher behind waits for room on its socket even with nothing queued.
  if (!w.gone) PollOutput(w, !w.queued.empty() || w.behind);
}

// A message for every watcher that follows the changes.
void Broadcast(const std::string& message) {
  for (Watcher& w : Socket().watchers) {
    if (w.gone || w.behind) continue;
    if (w.queuedBytes + message.size() > kWatcherQueueLimit) {
      DropQueued(w);
      w.behind = true;
      continue;
    }
    Enqueue(w, message);
  }
}

// Reads the screen once and sends the watchers what changed.
void Frame() {
  WatchSocket& s = Socket();
  s.lastFrameNs = HostNowNs();
  s.framePending = false;
  ScreenSnapshot now = ReadScreen();
  std::string message;
  EncodeScreenChange(s.sentValid ? &s.sent : nullptr, now, message);
  s.sent = std::move(now);
  s.sentValid = true;
  if (message.empty()) return;
  Broadcast(message);
  for (Watcher& w : s.watchers) Flush(w);
}

void ReadKeys(Watcher& w) {
  uint8_t bytes[kReadChunk];
  ssize_t n = read(w.fd, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0) {
    Drop(w);  // it hung up
    return;
  }
  auto onMessage = [](const WatchMessage& m) { TypeLocalKey(m.key); };
  if (!DecodeWatchBytes(w.decoder, bytes, size_t(n), onMessage)) Drop(w);
}

void OnWatcherEvents(int fd, short revents) {
  Watcher* w = FindWatcher(fd);
  if (!w) return;
  if (revents & (POLLIN | POLLHUP | POLLERR)) ReadKeys(*w);
  if (revents & POLLNVAL) Drop(*w);
  if (!w->gone && (revents & POLLOUT)) Flush(*w, true);
  Sweep();
}

void OnTone(const pc::ToneEvent& tone) {
  WatchSocket& s = Socket();
  if (!tone.on || s.watchers.empty()) return;
  int64_t now = HostNowNs();
  if (s.bellRung && now - s.lastBellNs < kBellIntervalNs) return;
  s.bellRung = true;
  s.lastBellNs = now;
  std::string message;
  EncodeWatchBell(message);
  Broadcast(message);
  for (Watcher& w : s.watchers) Flush(w);
  Sweep();
}

void BeforeWait() {
  WatchSocket& s = Socket();
  if (s.watchers.empty() || s.framePending) return;
  if (HostNowNs() - s.lastFrameNs >= kWatchFrameIntervalNs) {
    Frame();
    Sweep();
  } else if (!s.sentValid || ScreenDiffers(s.sent, ReadScreen())) {
    // Sooner than a frame may follow the last: the timer sends it. An
    // unchanged screen arms nothing, so an idle door wakes no more often.
    s.framePending = true;
  }
}

int64_t FrameDeadline() {
  WatchSocket& s = Socket();
  return s.framePending && !s.watchers.empty() ? s.lastFrameNs + kWatchFrameIntervalNs
                                               : kNoHostDeadline;
}

void FrameDue() {
  if (!Socket().framePending) return;
  Frame();
  Sweep();
}

void Accept();

// A program that keeps busy without idling still shows its screen to the
// watchers and takes their keys, above all the break key.
void ServeWhileBusy() {
  WatchSocket& s = Socket();
  // This runs very often: the coarse clock is fine enough for the interval.
  if (s.watchers.empty() || HostCoarseNowNs() - s.lastFrameNs < kBusyPaintIntervalNs) return;
  std::vector<pollfd> fds;
  fds.push_back(pollfd{s.listenFd, POLLIN, 0});
  for (const Watcher& w : s.watchers) {
    fds.push_back(pollfd{w.fd, short(POLLIN | (w.pollingOutput ? POLLOUT : 0)), 0});
  }
  if (poll(fds.data(), nfds_t(fds.size()), 0) > 0) {
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == s.listenFd) {
        Accept();
      } else {
        OnWatcherEvents(p.fd, p.revents);
      }
    }
  }
  Frame();
  Sweep();
}

// The hooks the first watcher needs, once for the machine.
void AddHooks() {
  WatchSocket& s = Socket();
  if (s.hooksAdded) return;
  s.hooksAdded = true;
  AddBeforeWait(BeforeWait);
  AddHostTimer(FrameDeadline, FrameDue);
  // As the sysop's terminal's: only where an interrupt can be taken.
  pc::AddInterruptDeliveryHook(ServeWhileBusy);
  FeedLocalKeyboard();
  if (s.bells) pc::AddToneListener(OnTone);
}

void Accept() {
  WatchSocket& s = Socket();
  for (;;) {
    int fd = accept4(s.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && s.spareFd >= 0) {
      close(s.spareFd);
      int refused = accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (refused >= 0) close(refused);
      s.spareFd = open(kSpareFile, O_RDONLY | O_CLOEXEC);
      continue;
    }
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // none waiting
    }
    if (!WatchPeerAllowed(fd) || s.watchers.size() >= size_t(kMaxWatchers)) {
      close(fd);
      continue;
    }
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kWatcherSendBufferBytes, sizeof kWatcherSendBufferBytes);
    AddHooks();
    // Those attached get what changed up to now; the new one the screen as
    // they then have it.
    Frame();
    Watcher w;
    w.fd = fd;
    std::string hello;
    EncodeWatchHello(hello);
    Enqueue(w, hello);
    Enqueue(w, WholeScreen());
    s.watchers.push_back(std::move(w));
    Flush(s.watchers.back());
    if (!s.watchers.back().pollingOutput) {
      RegisterFd(fd, POLLIN, [fd](short revents) { OnWatcherEvents(fd, revents); });
    }
    Sweep();
  }
}

void CloseListener() {
  WatchSocket& s = Socket();
  close(s.listenFd);
  s.listenFd = -1;
  if (s.spareFd >= 0) close(s.spareFd);
  s.spareFd = -1;
  RemoveWatchSocketFile(s.file);
}

// What the watcher still sent, read away.
void DrainInput(int fd) {
  uint8_t bytes[kReadChunk];
  for (int i = 0; i < kEndDrainReads && read(fd, bytes, sizeof bytes) > 0; ++i) {
  }
}

// Sends all of `bytes` that the socket takes at once.
void SendAtOnce(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, bytes, size, kSendFlags);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= size_t(n);
  }
}

}  // namespace

bool OpenWatchSocket(const std::string& path, std::string& error) {
  WatchSocket& s = Socket();
  s = WatchSocket{};
  s.listenFd = OpenWatchListener(path, s.file, error);
  s.open = s.listenFd >= 0;
  s.owner = getpid();
  if (s.open) s.spareFd = open(kSpareFile, O_RDONLY | O_CLOEXEC);
  return s.open;
}

void ServeWatchSocket(const std::string& programName, bool bells) {
  WatchSocket& s = Socket();
  if (!s.open) return;
  s.hooksAdded = false;
  s.bells = bells;
  ResetLocalKeyboard();
  s.signalEnd.clear();
  EncodeWatchEnd(WatchEndText(programName), s.signalEnd);
  RegisterFd(s.listenFd, POLLIN, [](short) { Accept(); });
}

void EndWatchSocket(const std::string& endText) {
  WatchSocket& s = Socket();
  if (!s.open || s.owner != getpid()) return;
  s.open = false;
  UnregisterFd(s.listenFd);
  std::string last;
  if (!s.watchers.empty()) {
    s.sent = ReadScreen();
    EncodeWatchScreen(s.sent, last);
    EncodeWatchEnd(endText, last);
  }
  for (Watcher& w : s.watchers) {
    if (w.gone) continue;
    DropQueued(w);
    w.behind = false;
    Enqueue(w, last);
    Flush(w);
    DrainInput(w.fd);
    Drop(w);
  }
  Sweep();
  CloseListener();
}

void EndWatchSocketFromSignal() {
  WatchSocket& s = Socket();
  if (!s.open || s.owner != getpid()) return;
  s.open = false;
  size_t size = WriteWatchScreenMessage(ReadScreenGeometry(), ScreenCellAt, g_lastScreen);
  for (Watcher& w : s.watchers) {
    if (w.gone) continue;
    if (w.frontSent > 0) {
      const std::string& front = w.queued.front();
      SendAtOnce(w.fd, reinterpret_cast<const uint8_t*>(front.data()) + w.frontSent,
                 front.size() - w.frontSent);
    }
    SendAtOnce(w.fd, g_lastScreen, size);
    SendAtOnce(w.fd, reinterpret_cast<const uint8_t*>(s.signalEnd.data()), s.signalEnd.size());
    close(w.fd);
  }
  CloseListener();
}

std::string WatchEndText(const std::string& programName) {
  return programName + " has ended: the node is free.";
}

std::string WatchEndText(const std::string& programName, int errorLevel) {
  return programName + " has ended (error level " + std::to_string(errorLevel) +
         "): the node is free.";
}

}  // namespace host
