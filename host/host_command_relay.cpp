#include "host/host_command_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/caller_charset.h"
#include "host/cp437.h"
#include "host/poller.h"
#include "pc/core/interrupts.h"

namespace host {

namespace {

constexpr size_t kPipeChunk = 512;
constexpr uint16_t kReleaseTimeSlice = 0x1680;  // int 2Fh AX
constexpr uint8_t kMultiplexInterrupt = 0x2F;
constexpr uint8_t kKeyboardInterrupt = 0x16;
constexpr uint8_t kReadKey = 0x00;               // int 16h AH
constexpr uint8_t kKeyAvailable = 0x01;          // int 16h AH: ZF set when none
constexpr uint8_t kFastConsoleInterrupt = 0x29;  // AL: the character, as CON writes it
constexpr uint16_t kCtrlBreakKeyWord = 0x0000;   // what the BIOS stores for Ctrl-Break
constexpr char kCtrlC = 0x03;
constexpr char kCtrlD = 0x04;
constexpr char kBackspace = 0x08;
constexpr char kTab = 0x09;
constexpr char kEnter = 0x0D;
constexpr char kCtrlZ = 0x1A;
constexpr char kFirstPrintable = 0x20;
constexpr uint8_t kFirstHighByte = 0x80;

// One of the child's outputs, relayed to a DOS handle.
struct OutputRelay {
  int fd = -1;
  uint16_t handle = 0;
  bool toScreen = false;
  // The screen shows code page 437: the program's UTF-8 is translated, a
  // character split across reads included.
  Utf8Decoder decoder;
};

struct InputRelay {
  int fd = -1;  // the pipe's end the door writes
  HandleKind from = HandleKind::kClosed;
  std::string pending;  // read from DOS, not yet taken by the child
  std::string line;     // typed, not yet ended by Enter
};

void GiveTimeSlice() {
  pc::Regs r;
  r.ax = kReleaseTimeSlice;
  pc::CallInterrupt(kMultiplexInterrupt, r);
}

void Echo(std::string_view text) {
  for (char c : text) {
    pc::Regs r;
    r.set_al(uint8_t(c));
    pc::CallInterrupt(kFastConsoleInterrupt, r);
  }
}

// The typed byte as the host reads text: code page 437 above 7Fh in UTF-8.
std::string HostText(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (uint8_t(c) >= kFirstHighByte)
      text += Cp437GlyphUtf8(uint8_t(c));
    else
      text += c;
  }
  return text;
}

std::string ScreenText(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

void CloseFd(int& fd) {
  if (fd < 0) return;
  UnregisterFd(fd);
  close(fd);
  fd = -1;
}

// True when something moved (bytes or the end of the output).
bool PumpOutput(OutputRelay& out, const TransferArea& area) {
  if (out.fd < 0) return false;
  char buffer[kPipeChunk];
  ssize_t n = read(out.fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  if (n <= 0) {
    CloseFd(out.fd);
    return true;
  }
  std::string bytes(buffer, size_t(n));
  if (out.toScreen) {
    std::string shown;
    DecodeUtf8ToCp437(out.decoder, reinterpret_cast<const uint8_t*>(buffer), size_t(n), shown);
    bytes = ScreenText(shown);
  }
  // A full disk or a closed handle loses the rest, as it would for DOS.
  WriteHandle(area, out.handle, bytes);
  return true;
}

// The child's whole group (before the child made its session: the child,
// whose signals are blocked until its handlers are the defaults).
void Interrupt(pid_t child) {
  if (kill(-child, SIGINT) != 0) kill(child, SIGINT);
}

void TakeKey(InputRelay& in, pid_t child) {
  pc::Regs r;
  r.set_ah(kReadKey);
  pc::CallInterrupt(kKeyboardInterrupt, r);
  char c = char(r.al());
  if (r.ax == kCtrlBreakKeyWord) c = kCtrlC;  // the break key interrupts as Ctrl-C does
  switch (c) {
    case 0:  // an extended key: nothing a pipe carries
      return;
    case kCtrlC:
      Interrupt(child);
      in.line.clear();
      Echo("^C\r\n");
      return;
    case kEnter:
      Echo("\r\n");
      in.pending += HostText(in.line) + "\n";
      in.line.clear();
      return;
    case kBackspace:
      if (!in.line.empty()) {
        in.line.pop_back();
        Echo("\b \b");
      }
      return;
    case kCtrlZ:
    case kCtrlD:
      in.pending += HostText(in.line);
      in.line.clear();
      in.from = HandleKind::kClosed;  // the input ends once pending is taken
      return;
    default:
      if (c < kFirstPrintable && c != kTab) return;
      in.line += c;
      Echo(std::string_view(&c, 1));
  }
}

bool KeyWaiting() {
  pc::Regs r;
  r.set_ah(kKeyAvailable);
  pc::CallInterrupt(kKeyboardInterrupt, r);
  return !r.zero();
}

bool PumpInput(InputRelay& in, const TransferArea& area, pid_t child) {
  if (in.fd < 0) return false;
  bool moved = false;
  if (in.pending.empty()) {
    if (in.from == HandleKind::kFile) {
      in.pending = ReadHandle(area, kStdIn);
      if (in.pending.empty()) in.from = HandleKind::kClosed;
      moved = true;
    } else if (in.from == HandleKind::kConsoleIn && KeyWaiting()) {
      TakeKey(in, child);
      moved = true;
    }
  }
  if (!in.pending.empty()) {
    ssize_t n = write(in.fd, in.pending.data(), in.pending.size());
    if (n > 0) {
      in.pending.erase(0, size_t(n));
      moved = true;
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      // The child no longer reads its input.
      in.pending.clear();
      in.from = HandleKind::kClosed;
    }
  }
  if (in.pending.empty() && in.from != HandleKind::kFile && in.from != HandleKind::kConsoleIn) {
    CloseFd(in.fd);
    moved = true;
  }
  return moved;
}

// The relay's descriptors and the door's SIGPIPE, put back however the
// relay ends: also when the door is stopped while it relays (the stop
// unwinds from the time slice given away), which hangs up on the child.
struct Relay {
  explicit Relay(pid_t relayed) : child(relayed) {
    // A child that stops reading is an error on the write, not the door's end.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &savedPipe);
  }
  ~Relay() {
    CloseFd(input.fd);
    for (OutputRelay& o : outputs) CloseFd(o.fd);
    sigaction(SIGPIPE, &savedPipe, nullptr);
    if (!reaped && kill(-child, SIGHUP) == 0) waitpid(child, nullptr, WNOHANG);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  pid_t child;
  bool reaped = false;
  InputRelay input;
  OutputRelay outputs[2];
  struct sigaction savedPipe {};
};

bool MakePipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  return true;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

bool RelayHostCommand(HostChildSetup setup, const TransferArea& area, uint8_t& returnCode,
                      std::string& error) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (!MakePipe(in) || !MakePipe(out) || !MakePipe(err)) {
    error = strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      if (fd >= 0) close(fd);
    return false;
  }
  setup.inFd = in[0];
  setup.outFd = out[1];
  setup.errFd = err[1];
  setup.ownSession = true;
  pid_t child = StartHostChild(setup, error);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (child < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return false;
  }

  Relay relay(child);
  relay.input.fd = in[1];
  relay.input.from = KindOfHandle(kStdIn, true);
  relay.outputs[0].fd = out[0];
  relay.outputs[0].handle = kStdOut;
  relay.outputs[1].fd = err[0];
  relay.outputs[1].handle = kStdErr;
  SetNonBlocking(relay.input.fd);
  for (OutputRelay& o : relay.outputs) {
    o.toScreen = KindOfHandle(o.handle, false) == HandleKind::kConsoleOut;
    SetNonBlocking(o.fd);
    // The machine's idle wait ends when the child writes.
    RegisterFd(o.fd, POLLIN, [](short) {});
  }

  int status = 0;
  bool ended = false, waitFailed = false;
  while (!ended) {
    bool moved = false;
    for (OutputRelay& o : relay.outputs) moved |= PumpOutput(o, area);
    moved |= PumpInput(relay.input, area, child);
    pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child || (waited < 0 && errno != EINTR)) {
      ended = true;
      relay.reaped = true;
      waitFailed = waited < 0;
      // What it wrote before it ended is all in the pipes by now; a process
      // it left behind that keeps them open is not waited for.
      for (OutputRelay& o : relay.outputs)
        while (PumpOutput(o, area) && o.fd >= 0) {
        }
    }
    if (!ended && !moved) GiveTimeSlice();
  }

  returnCode = waitFailed ? kReturnCodeOfSignal : ReturnCodeOfWaitStatus(status);
  return true;
}

}  // namespace host
