#include "host/line_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/poller.h"

namespace host {

namespace {
constexpr size_t kReadChunk = 4096;
}

SocketLine::SocketLine(int fd, bool telnet, CallerCharset charset)
    : fd_(fd), telnet_(telnet), charset_(charset) {
  if (fd_ < 0) return;
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  // Keystrokes and screen updates are small: do not let them wait for
  // more. Not a TCP socket: the call fails and nothing changes.
  int on = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

SocketLine::~SocketLine() {
  if (fd_ >= 0) {
    Flush(true);  // what the program said last, as far as the socket takes it
    UnregisterFd(fd_);
    close(fd_);
  }
}

void SocketLine::Attach(pc::NetworkPeer* modem) {
  modem_ = modem;
  if (!modem_ || fd_ < 0) return;
  if (telnet_ && !opened_) {
    opened_ = true;
    TelnetOpen(telnetState_, toSend_);
    Flush(true);
  }
  UpdateRegistration();
}

void SocketLine::OnReady(short revents) {
  if (revents & POLLOUT) {
    Flush();
    // Told here, never from inside Send, so the modem is not re-entered.
    if (modemWaiting_ && toSend_.size() < kLineSendBufferBytes / 2) {
      modemWaiting_ = false;
      if (modem_) modem_->NetworkReady();
    }
  }
  if (fd_ >= 0 && (revents & (POLLIN | POLLHUP | POLLERR))) ReadSome();
}

size_t SocketLine::Send(const uint8_t* data, size_t size) {
  if (!Connected()) return 0;
  size_t room = toSend_.size() < kLineSendBufferBytes ? kLineSendBufferBytes - toSend_.size() : 0;
  size_t taken = size < room ? size : room;
  bool utf8 = charset_ == CallerCharset::kUtf8;
  if (telnet_) {
    std::string_view text(reinterpret_cast<const char*>(data), taken);
    std::string translated;
    if (utf8) {
      AppendCp437AsUtf8(data, taken, translated);
      text = translated;
    }
    TelnetEncode(telnetState_, reinterpret_cast<const uint8_t*>(text.data()), text.size(), toSend_);
  } else if (utf8) {
    AppendCp437AsUtf8(data, taken, toSend_);
  } else {
    toSend_.append(reinterpret_cast<const char*>(data), taken);
  }
  if (taken < size) modemWaiting_ = true;
  if (taken > 0) hold_.NoteTaken();
  // One send per byte would cost a system call per character: the bytes
  // gather until the next wait of the machine (poll finds the socket
  // writable at once) or until a batch is full. A broken connection is
  // reported from the flush on the next poll.
  if (toSend_.size() >= kLineSendBatchBytes)
    Flush();
  else
    UpdateRegistration();
  return taken;
}

void SocketLine::ReadSome() {
  uint8_t buffer[kReadChunk];
  ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    remoteClosed_ = true;
    Deliver();
    return;
  }
  // A UTF-8 caller's text is turned into code page 437 once telnet is out.
  bool utf8 = charset_ == CallerCharset::kUtf8;
  std::string callerText;
  std::string& text = utf8 ? callerText : received_;
  if (telnet_) {
    std::string replies;
    TelnetDecode(telnetState_, buffer, size_t(n), text, replies);
    toSend_ += replies;
    Flush();
  } else {
    text.append(reinterpret_cast<const char*>(buffer), size_t(n));
  }
  if (utf8)
    DecodeUtf8ToCp437(utf8Decoder_, reinterpret_cast<const uint8_t*>(callerText.data()),
                      callerText.size(), received_);
  Deliver();
}

void SocketLine::Deliver() {
  if (modem_ && !received_.empty() && fd_ >= 0) {
    size_t taken =
        modem_->Receive(reinterpret_cast<const uint8_t*>(received_.data()), received_.size());
    received_.erase(0, taken);
  }
  if (remoteClosed_ && received_.empty()) {
    Close(true);
    return;
  }
  UpdateRegistration();
}

void SocketLine::Flush(bool force) {
  if (force) hold_.Release();
  if (hold_.Held()) {
    UpdateRegistration();
    return;
  }
  while (fd_ >= 0 && !toSend_.empty()) {
    ssize_t n = send(fd_, toSend_.data(), toSend_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == ENOTSOCK) n = write(fd_, toSend_.data(), toSend_.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    if (n < 0) {  // the connection broke: the reader sees it as the end
      toSend_.clear();
      break;
    }
    toSend_.erase(0, size_t(n));
  }
  UpdateRegistration();
}

void SocketLine::Close(bool byRemote) {
  if (fd_ < 0) return;
  if (!byRemote) Flush(true);  // what was said before the hang-up still goes
  UnregisterFd(fd_);
  // A hang-up ends the call for every holder of the connection: a BBS that
  // handed its caller's socket down keeps a descriptor of its own.
  if (!byRemote) shutdown(fd_, SHUT_RDWR);
  close(fd_);
  fd_ = -1;
  registered_ = 0;
  toSend_.clear();
  received_.clear();
  if (byRemote && modem_) modem_->CallEnded();
}

void SocketLine::UpdateRegistration() {
  if (fd_ < 0) return;
  // Read only while the modem has taken everything read before; nothing
  // wanted: not watched at all, so a closed peer does not wake every poll.
  short want = 0;
  if (received_.empty() && !remoteClosed_) want |= POLLIN;
  if (!toSend_.empty() && !hold_.Held()) want |= POLLOUT;
  if (want == registered_) return;
  registered_ = want;
  if (want == 0)
    UnregisterFd(fd_);
  else
    RegisterFd(fd_, want, [this](short revents) { OnReady(revents); });
}

}  // namespace host
