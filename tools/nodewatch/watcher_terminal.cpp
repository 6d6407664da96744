#include "tools/nodewatch/watcher_terminal.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/poller.h"
#include "host/terminal.h"

namespace nodewatch {

namespace {

constexpr size_t kReadChunk = 256;
constexpr int64_t kNsPerSecond = 1'000'000'000;

sigset_t g_waitMask;  // the mask inside a wait: the repaint signals let through

}  // namespace

void ReadTerminalKeys(TerminalKeys& keys, const host::KeySink& emit) {
  uint8_t bytes[kReadChunk];
  ssize_t n = read(keys.fd, bytes, sizeof bytes);
  if (n > 0) {
    keys.lastByteNs = host::HostNowNs();
    for (ssize_t i = 0; i < n; ++i) host::DecodeKeyByte(keys.decoder, bytes[i], emit);
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  keys.open = false;
}

int64_t EscapeDeadlineNs(const TerminalKeys& keys) {
  return host::KeyDecoderPending(keys.decoder) ? keys.lastByteNs + host::kEscapeTimeoutNs
                                               : host::kNoHostDeadline;
}

void ExpireTerminalKeys(TerminalKeys& keys, const host::KeySink& emit) {
  if (host::HostNowNs() >= EscapeDeadlineNs(keys)) host::ExpireKeyDecoder(keys.decoder, emit);
}

void HoldRepaintSignals() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGWINCH);
  sigaddset(&held, SIGCONT);
  sigprocmask(SIG_BLOCK, &held, &g_waitMask);
  sigdelset(&g_waitMask, SIGWINCH);
  sigdelset(&g_waitMask, SIGCONT);
}

int WaitForFds(pollfd* fds, nfds_t count, int64_t deadlineNs) {
  timespec timeout{};
  timespec* limit = nullptr;
  if (deadlineNs != host::kNoHostDeadline) {
    int64_t ns = std::max<int64_t>(deadlineNs - host::HostNowNs(), 0);
    timeout = timespec{time_t(ns / kNsPerSecond), long(ns % kNsPerSecond)};
    limit = &timeout;
  }
  int ready = ppoll(fds, count, limit, &g_waitMask);
  return ready < 0 ? 0 : ready;
}

void PaintOnTerminal(host::PainterState& painter, const host::ScreenSnapshot& screen) {
  if (host::TakeRepaintRequest()) host::InvalidatePainter(painter);
  host::TerminalSize size = host::QueryTerminalSize();
  if (size.rows <= 0 || size.columns <= 0) {
    // Size unknown: assume the screen fits.
    size = host::TerminalSize{screen.geometry.rows, screen.geometry.columns};
  }
  std::string bytes = host::PaintScreen(painter, screen, size);
  if (!bytes.empty()) host::WriteToTerminal(bytes);
}

}  // namespace nodewatch
