#include "host/line_fd_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/poller.h"

namespace host {

namespace {

constexpr size_t kReadChunk = 1024;

struct SpeedCode {
  uint32_t bitsPerSecond;
  speed_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {300, B300},   {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

}  // namespace

std::unique_ptr<FdSerialLine> FdSerialLine::OpenTty(const std::string& path, std::string& error,
                                                    CallerCharset charset) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!isatty(fd)) {
    close(fd);
    error = path + " is not a serial device or pty";
    return nullptr;
  }
  return std::make_unique<FdSerialLine>(fd, fd, true, true, charset);
}

std::unique_ptr<FdSerialLine> FdSerialLine::OnTty(int fd, std::string& error,
                                                  CallerCharset charset) {
  if (!isatty(fd)) {
    error = "descriptor " + std::to_string(fd) + " is not a serial device or pty";
    return nullptr;
  }
  // The poller waits on it as on any line it reads without blocking.
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return std::make_unique<FdSerialLine>(fd, fd, false, true, charset);
}

std::unique_ptr<FdSerialLine> FdSerialLine::Stdio(CallerCharset charset) {
  // Behind an SSH or rlogin front end standard input is the caller's pty:
  // it is taken raw as any serial line is, or its line discipline would
  // echo the caller's keys, turn Enter into a line feed, hold a line back
  // until Enter and make Ctrl-C a signal.
  return std::make_unique<FdSerialLine>(STDIN_FILENO, STDOUT_FILENO, false,
                                        isatty(STDIN_FILENO) == 1, charset);
}

FdSerialLine::FdSerialLine(int readFd, int writeFd, bool owned, bool isTty, CallerCharset charset)
    : readFd_(readFd), writeFd_(writeFd), owned_(owned), isTty_(isTty), charset_(charset) {
  if (isTty_ && tcgetattr(readFd_, &savedTermios_) == 0) {
    hasSavedTermios_ = true;
    termios raw = savedTermios_;
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    tcsetattr(readFd_, TCSANOW, &raw);
  }
}

FdSerialLine::~FdSerialLine() {
  // What waits for its time goes now, as far as the descriptor takes it.
  if (hold_.Held()) Flush(true);
  UnregisterFd(readFd_);
  if (writeFd_ != readFd_) UnregisterFd(writeFd_);
  if (hasSavedTermios_) tcsetattr(readFd_, TCSANOW, &savedTermios_);
  if (owned_) {
    close(readFd_);
    if (writeFd_ != readFd_) close(writeFd_);
  }
}

pc::ModemInputs FdSerialLine::ReadModemLines() const {
  pc::ModemInputs always{.cts = true, .dsr = true, .ri = false, .dcd = !ended_};
  int lines = 0;
  // A pty has no modem lines: the ioctl fails and the line is simply there.
  if (!isTty_ || ioctl(readFd_, TIOCMGET, &lines) != 0) return always;
  return pc::ModemInputs{.cts = bool(lines & TIOCM_CTS),
                         .dsr = bool(lines & TIOCM_DSR),
                         .ri = bool(lines & TIOCM_RI),
                         .dcd = bool(lines & TIOCM_CAR) && !ended_};
}

void FdSerialLine::Attach(pc::SerialPortEnd* port) {
  port_ = port;
  if (!port_) {
    UnregisterFd(readFd_);
    if (writeFd_ != readFd_) UnregisterFd(writeFd_);
    readRegistered_ = writeRegistered_ = 0;
    return;
  }
  FollowSpeed();
  OutputsChanged(port_->Outputs());
  port_->SetModemInputs(ReadModemLines());
  UpdateRegistration();
}

void FdSerialLine::FollowSpeed() {
  if (!hasSavedTermios_ || !port_ || port_->BitsPerSecond() == speed_) return;
  speed_ = port_->BitsPerSecond();
  termios t;
  if (tcgetattr(readFd_, &t) != 0) return;
  for (const SpeedCode& s : kSpeeds) {
    if (s.bitsPerSecond != speed_) continue;
    cfsetispeed(&t, s.code);
    cfsetospeed(&t, s.code);
    tcsetattr(readFd_, TCSANOW, &t);
  }
}

void FdSerialLine::OutputsChanged(pc::ModemOutputs outputs) {
  if (!isTty_) return;
  // DTR and RTS reach a real serial device; a pty refuses and that is fine.
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ioctl(writeFd_, outputs.dtr ? TIOCMBIS : TIOCMBIC, &dtr);
  ioctl(writeFd_, outputs.rts ? TIOCMBIS : TIOCMBIC, &rts);
}

bool FdSerialLine::TakeByte(uint8_t byte) {
  if (ended_) return true;  // nobody listens: the byte goes nowhere
  if (toSend_.size() >= kDirectLineSendBufferBytes) {
    portWaiting_ = true;
    return false;
  }
  FollowSpeed();
  if (charset_ == CallerCharset::kUtf8)
    AppendCp437AsUtf8(&byte, 1, toSend_);
  else
    toSend_.push_back(char(byte));
  hold_.NoteTaken();
  Flush();
  return true;
}

void FdSerialLine::Flush(bool force) {
  if (force) hold_.Release();
  if (hold_.Held()) {
    UpdateRegistration();
    return;
  }
  while (!toSend_.empty()) {
    ssize_t n = write(writeFd_, toSend_.data(), toSend_.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    if (n <= 0) {
      toSend_.clear();
      break;
    }
    toSend_.erase(0, size_t(n));
  }
  UpdateRegistration();
}

void FdSerialLine::OnWritable(short) {
  Flush();
  if (portWaiting_ && toSend_.size() < kDirectLineSendBufferBytes) {
    portWaiting_ = false;
    if (port_) port_->LineReady();
  }
}

void FdSerialLine::OnReadable(short revents) {
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
  char buffer[kReadChunk];
  ssize_t n = read(readFd_, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    ended_ = true;
    if (port_) port_->SetModemInputs(ReadModemLines());
    UpdateRegistration();
    return;
  }
  if (charset_ == CallerCharset::kUtf8)
    DecodeUtf8ToCp437(utf8Decoder_, reinterpret_cast<const uint8_t*>(buffer), size_t(n), received_);
  else
    received_.append(buffer, size_t(n));
  if (port_) port_->SetModemInputs(ReadModemLines());
  Deliver();
}

void FdSerialLine::Deliver() {
  size_t i = 0;
  while (port_ && i < received_.size() && port_->CanReceive() &&
         port_->ReceiveByte(uint8_t(received_[i]), pc::kReceiveOk))
    ++i;
  received_.erase(0, i);
  UpdateRegistration();
}

void FdSerialLine::UpdateRegistration() {
  if (!port_) return;
  short wantRead = (received_.empty() && !ended_) ? POLLIN : 0;
  short wantWrite = toSend_.empty() || hold_.Held() ? 0 : POLLOUT;
  if (wantRead == readRegistered_ && wantWrite == writeRegistered_) return;
  readRegistered_ = wantRead;
  writeRegistered_ = wantWrite;
  auto watch = [](int fd, short events, FdCallback callback) {
    if (events)
      RegisterFd(fd, events, std::move(callback));
    else
      UnregisterFd(fd);
  };
  if (readFd_ == writeFd_) {
    watch(readFd_, short(wantRead | wantWrite), [this](short revents) {
      if (revents & POLLOUT) OnWritable(revents);
      OnReadable(revents);
    });
    return;
  }
  watch(readFd_, wantRead, [this](short revents) { OnReadable(revents); });
  watch(writeFd_, wantWrite, [this](short revents) { OnWritable(revents); });
}

}  // namespace host
