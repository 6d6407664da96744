#include "host/poller.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace host {

namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
// ppoll takes the wait to the nanosecond: a character time on a fast line
// is well under the millisecond poll would round it up to.
timespec TimeoutSpec(int64_t ns) {
  ns = std::max<int64_t>(ns, 0);
  return timespec{time_t(ns / kNsPerSecond), long(ns % kNsPerSecond)};
}

// The kernel may let a wait run this much past its end to gather wake-ups;
// its default of 50 us is over half a character time at 115200 bps, and a
// paced UART waits for the program once per character.
constexpr unsigned long kTimerSlackNs = 1000;

struct Watch {
  int fd;
  short events;
  FdCallback callback;
};

struct HostTimer {
  int number;
  std::function<int64_t()> deadline;
  std::function<void()> onDue;
};

struct PollerState {
  std::vector<Watch> watches;
  std::vector<std::function<void()>> beforeWait;
  std::vector<HostTimer> timers;
};

PollerState& State() {
  static PollerState state;
  return state;
}

// Timer numbers are never used twice, also across ClearPoller.
int g_nextTimer = 1;

// The wake pipe: read end, write end; -1 until PrepareHostWake.
int g_wakeRead = -1;
int g_wakeWrite = -1;

void DrainWakes() {
  char bytes[64];
  while (read(g_wakeRead, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

int64_t HostNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t HostCoarseNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void RegisterFd(int fd, short events, FdCallback callback) {
  UnregisterFd(fd);
  State().watches.push_back(Watch{fd, events, std::move(callback)});
}

void UnregisterFd(int fd) {
  auto& w = State().watches;
  w.erase(std::remove_if(w.begin(), w.end(), [fd](const Watch& x) { return x.fd == fd; }), w.end());
}

void AddBeforeWait(std::function<void()> work) { State().beforeWait.push_back(std::move(work)); }

int AddHostTimer(std::function<int64_t()> deadline, std::function<void()> onDue) {
  int number = g_nextTimer++;
  State().timers.push_back(HostTimer{number, std::move(deadline), std::move(onDue)});
  return number;
}

void RemoveHostTimer(int timer) {
  auto& t = State().timers;
  t.erase(
      std::remove_if(t.begin(), t.end(), [timer](const HostTimer& x) { return x.number == timer; }),
      t.end());
}

void ClearPoller() { State() = PollerState{}; }

void PrepareHostWake() {
  if (g_wakeRead >= 0) return;
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  g_wakeRead = ends[0];
  g_wakeWrite = ends[1];
}

void WakeHostWait() {
  if (g_wakeWrite < 0) return;
  int saved = errno;
  char byte = 1;
  // A full pipe already holds a wake.
  [[maybe_unused]] ssize_t written = write(g_wakeWrite, &byte, 1);
  errno = saved;
}

Poller::Poller() { prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0); }

bool WaitForHostEvents(int64_t timeoutNs) {
  PollerState& s = State();
  for (size_t i = 0; i < s.beforeWait.size(); ++i) s.beforeWait[i]();
  int64_t now = HostNowNs();
  int64_t wait = std::max<int64_t>(timeoutNs, 0);
  for (const HostTimer& timer : s.timers) {
    int64_t at = timer.deadline();
    if (at != kNoHostDeadline) wait = std::min(wait, std::max<int64_t>(at - now, 0));
  }
  std::vector<pollfd> fds;
  fds.reserve(s.watches.size() + 1);
  for (const Watch& w : s.watches) fds.push_back(pollfd{w.fd, w.events, 0});
  if (g_wakeRead >= 0) fds.push_back(pollfd{g_wakeRead, POLLIN, 0});
  // A timeout or EINTR (a signal wants the machine to look) leaves ready <= 0.
  timespec timeout = TimeoutSpec(wait);
  int ready = ppoll(fds.data(), nfds_t(fds.size()), &timeout, nullptr);
  bool arrived = ready > 0;
  for (const pollfd& p : fds) {
    if (ready <= 0 || p.revents == 0) continue;
    if (p.fd == g_wakeRead) {
      DrainWakes();
      continue;
    }
    // A callback may unregister descriptors: look each one up again.
    auto& w = s.watches;
    auto it = std::find_if(w.begin(), w.end(), [&p](const Watch& x) { return x.fd == p.fd; });
    if (it == w.end()) continue;
    FdCallback callback = it->callback;
    if (p.revents & POLLNVAL) UnregisterFd(p.fd);
    callback(p.revents);
  }
  now = HostNowNs();
  for (size_t i = 0; i < s.timers.size(); ++i) {
    int64_t at = s.timers[i].deadline();
    if (at == kNoHostDeadline || at > now) continue;
    // Copy: the work may add or remove timers.
    std::function<void()> onDue = s.timers[i].onDue;
    onDue();
    arrived = true;
  }
  return arrived;
}

}  // namespace host
