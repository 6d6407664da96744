// The output path in MB/s.
//
// Locally: WriteText of wall lines with colour codes (expansion plus the
// emulator into video memory), the emulator alone, and libvterm on the same
// bytes for comparison (loaded at run time, skipped when the library is not
// installed).
//
// Remotely, on the real clock with an unpaced 16550A on COM1, its modem and
// a raw TCP connection on loopback to a peer thread that reads everything:
//   TransmitChar:  bytes a program queues with TransmitChar, the time slice
//                  given away whenever the ring is full;
//   WriteText:     the wall's lines written again and again through the
//                  kit's output path (both screens), with and without the
//                  caller's UTF-8 translation, and with the sysop's terminal
//                  on a pseudo-terminal as the door runs.
// Each ends when the peer has read the last byte. Its floor, measured in the
// same run, is a plain write(2) loop handing the same peer, over a loopback
// connection of its own, the same chunks the machine's line handed its
// socket (every send(2) of the run is noted for that). Run with the
// repetitions below and read the medians: these machines are shared.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vterm.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "comm/comm_init.h"
#include "comm/port.h"
#include "comm/uart_driver.h"
#include "console/ansi_emulator.h"
#include "doorkit/bbs/record_fields.h"
#include "doorkit/link/remote_link.h"
#include "doorkit/output/colour_codes.h"
#include "doorkit/output/output.h"
#include "doorkit/session.h"
#include "host/caller_charset.h"
#include "host/drive_host_folder.h"
#include "host/line_setup.h"
#include "host/poller.h"
#include "host/sysop_terminal.h"
#include "host/terminal.h"
#include "pc/boot.h"
#include "pc/core/idle.h"
#include "pc/crt/console.h"
#include "pc/dos/dos.h"
#include "pc/serial/serial.h"

// The sizes of the machine's send(2) calls while one is being noted: the
// floor hands the same chunks to its socket. Every other call passes.
namespace {
std::vector<size_t>* notedSends = nullptr;
}  // namespace

extern "C" ssize_t send(int fd, const void* data, size_t size, int flags) {
  using SendCall = ssize_t (*)(int, const void*, size_t, int);
  static const auto realSend = reinterpret_cast<SendCall>(dlsym(RTLD_NEXT, "send"));
  ssize_t sent = realSend(fd, data, size, flags);
  if (notedSends && sent > 0) notedSends->push_back(size_t(sent));
  return sent;
}

namespace {

// What a visit writes: header, frames and ten caller lines with codes.
std::vector<std::string> WallText() {
  std::vector<std::string> lines = {"@X06gLYPHrACK v1.o by tWIGmOTH of bRAMBLEs [bRL]!",
                                    "@X07" + std::string(76, '=')};
  for (int i = 0; i < 10; ++i) {
    lines.push_back("@X0CHello |14there, @X1Fthis is line " + std::to_string(i) +
                    " |07of the wall |20blink@X84!    ");
  }
  lines.push_back("@X07" + std::string(76, '='));
  return lines;
}

void BootForBenchmark() {
  pc::MachineConfig config;
  host::PutHostRootOnDriveC(config);
  config.clock.mode = pc::ClockMode::kManual;
  pc::BootMachine(config);
  pc::InitConsoleRuntime();
  ResetParser();
  ResetDoorSession();
  DoorSession.ansiEnabled = true;
  DoorSession.carrierCheck = false;
}

// The expanded bytes of the wall text with line ends, as the emulator and
// the caller's terminal get them: a visit clears the screen first, so the
// listing fills a fresh screen.
std::string ExpandedWallText() {
  std::string out = "\x1b[2J";
  for (const std::string& line : WallText()) {
    PString text(line);
    ExpandPipeCodes(text);
    ExpandColourCodes(text);
    out += text.str() + "\r\n";
  }
  return out;
}

void BM_WriteTextWallLines(benchmark::State& state) {
  BootForBenchmark();
  std::vector<PString> lines;
  size_t bytes = 0;
  for (const std::string& line : WallText()) {
    lines.emplace_back(line);
    bytes += line.size();
  }
  bytes += 4;  // the clear-screen sequence
  for (auto _ : state) {
    ClearScreen();
    for (const PString& line : lines) WriteLine(line);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteTextWallLines);

void BM_AnsiEmulator(benchmark::State& state) {
  BootForBenchmark();
  std::string stream = ExpandedWallText();
  std::vector<PString> chunks;
  for (size_t at = 0; at < stream.size(); at += kPStringCapacity) {
    chunks.emplace_back(std::string_view(stream).substr(at, kPStringCapacity));
  }
  for (auto _ : state) {
    for (const PString& chunk : chunks) WriteAnsiLocal(chunk);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_AnsiEmulator);

// libvterm's entry points, looked up in the shared library.
struct Vterm {
  decltype(&vterm_new) create = nullptr;
  decltype(&vterm_free) destroy = nullptr;
  decltype(&vterm_set_utf8) setUtf8 = nullptr;
  decltype(&vterm_obtain_screen) obtainScreen = nullptr;
  decltype(&vterm_screen_reset) resetScreen = nullptr;
  decltype(&vterm_input_write) write = nullptr;
};

bool LoadVterm(Vterm& v) {
  void* library = dlopen("libvterm.so.0", RTLD_NOW);
  if (!library) return false;
  v.create = reinterpret_cast<decltype(v.create)>(dlsym(library, "vterm_new"));
  v.destroy = reinterpret_cast<decltype(v.destroy)>(dlsym(library, "vterm_free"));
  v.setUtf8 = reinterpret_cast<decltype(v.setUtf8)>(dlsym(library, "vterm_set_utf8"));
  v.obtainScreen =
      reinterpret_cast<decltype(v.obtainScreen)>(dlsym(library, "vterm_obtain_screen"));
  v.resetScreen = reinterpret_cast<decltype(v.resetScreen)>(dlsym(library, "vterm_screen_reset"));
  v.write = reinterpret_cast<decltype(v.write)>(dlsym(library, "vterm_input_write"));
  return v.create && v.destroy && v.setUtf8 && v.obtainScreen && v.resetScreen && v.write;
}

void BM_LibVterm(benchmark::State& state) {
  Vterm v;
  if (!LoadVterm(v)) {
    state.SkipWithError("libvterm.so.0 not installed");
    return;
  }
  std::string stream = ExpandedWallText();
  VTerm* terminal = v.create(25, 80);
  v.setUtf8(terminal, 0);
  v.resetScreen(v.obtainScreen(terminal), 1);
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += kPStringCapacity) {
      size_t count = std::min(kPStringCapacity, stream.size() - at);
      v.write(terminal, stream.data() + at, count);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  v.destroy(terminal);
}
BENCHMARK(BM_LibVterm);

// --- The remote path ----------------------------------------------------------

constexpr int kRepetitions = 9;
constexpr int64_t kIdleSliceNs = 1'000'000;
constexpr double kNsPerSecond = 1e9;
constexpr double kBytesPerMB = 1e6;
constexpr uint16_t kRingBytes = 4096;
constexpr uint8_t kFifoTrigger = 8;
constexpr int32_t kLineSpeed = 115200;  // as programmed; unpaced, only the host's speed counts
constexpr size_t kTransmitBytes = 2000000;
constexpr int kWallCopies = 200;
constexpr size_t kReadChunk = 65536;
// The last text of a WriteText run: the peer reads until it has seen it.
constexpr std::string_view kEndMarker = "~~ end of the bench ~~";

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void NoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int ConnectLoopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    fd = -1;
  }
  if (fd >= 0) NoDelay(fd);
  return fd;
}

// The caller's end: a thread reading everything until a byte count or the
// end marker, noting when the last byte came and what the bytes were.
class Peer {
 public:
  Peer(int fd, size_t bytes, bool untilMarker)
      : thread_([this, fd, bytes, untilMarker] { Read(fd, bytes, untilMarker); }) {}
  ~Peer() {
    if (thread_.joinable()) thread_.join();
  }
  bool done() const { return done_.load(); }
  void Join() { thread_.join(); }
  int64_t lastNs() const { return lastNs_; }
  size_t bytes() const { return bytes_; }
  // Characters of the machine's code page 437 in what came as UTF-8: every
  // byte but the continuation bytes.
  size_t utf8Characters() const { return utf8Characters_; }

 private:
  void Read(int fd, size_t bytes, bool untilMarker) {
    std::vector<char> buffer(kReadChunk);
    std::string tail;
    while (untilMarker || bytes_ < bytes) {
      ssize_t n = read(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      lastNs_ = NowNs();
      bytes_ += size_t(n);
      for (ssize_t i = 0; i < n; ++i)
        utf8Characters_ += (uint8_t(buffer[size_t(i)]) & 0xC0) != 0x80;
      if (!untilMarker) continue;
      tail.append(buffer.data(), size_t(n));
      if (tail.find(kEndMarker) != std::string::npos) break;
      if (tail.size() > kEndMarker.size()) tail.erase(0, tail.size() - kEndMarker.size());
    }
    done_ = true;
  }

  std::atomic<bool> done_{false};
  int64_t lastNs_ = 0;
  size_t bytes_ = 0;
  size_t utf8Characters_ = 0;
  std::thread thread_;
};

// The floor: the same chunks written with write(2) to a peer on a loopback
// connection of its own; seconds from the first write to the last byte read.
double FloorSeconds(const std::vector<size_t>& chunks) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    close(listener);
    return 0;
  }
  int peerFd = ConnectLoopback(ntohs(a.sin_port));
  int writer = accept(listener, nullptr, nullptr);
  close(listener);
  if (peerFd < 0 || writer < 0) return 0;
  NoDelay(writer);
  size_t total = 0, largest = 0;
  for (size_t c : chunks) {
    total += c;
    largest = std::max(largest, c);
  }
  std::vector<char> data(largest, 'a');
  double seconds = 0;
  {
    Peer peer(peerFd, total, false);
    int64_t startNs = NowNs();
    for (size_t c : chunks) {
      for (size_t at = 0; at < c;) {
        ssize_t n = write(writer, data.data() + at, c - at);
        if (n <= 0) break;
        at += size_t(n);
      }
    }
    peer.Join();
    seconds = double(peer.lastNs() - startNs) / kNsPerSecond;
  }
  close(writer);
  close(peerFd);
  return seconds;
}

// COM1 an unpaced 16550A with its modem on a raw TCP connection on
// loopback (translated to UTF-8 when asked), the caller's end in peerFd.
struct CallerLine {
  host::Poller poller;
  int peerFd = -1;

  bool Open(bool utf8) {
    host::ClearPoller();
    pc::MachineConfig config;
    host::PutHostRootOnDriveC(config);
    config.uartPacing = false;
    pc::BootMachine(config);
    pc::InstallSerial();
    pc::SetHostBridge(&poller);
    host::SerialLineSettings settings;
    std::string line = std::string("VPC_COM1=listen:127.0.0.1:0,raw") + (utf8 ? ",utf8" : "");
    if (!host::ParseSerialLineSettings({line}, settings).empty()) return false;
    std::string error = host::OpenSerialLines(settings, [&](const std::string& notice) {
      peerFd = ConnectLoopback(uint16_t(std::stoi(notice.substr(notice.rfind(':') + 1))));
    });
    return error.empty() && peerFd >= 0;
  }
  void Close() {
    CloseAllPorts();
    pc::SetHostBridge(nullptr);
    pc::ResetMachine();
    host::ClearPoller();
    if (peerFd >= 0) close(peerFd);
    peerFd = -1;
  }
};

// The machine's run against its floor, as counters of one repetition.
void Report(benchmark::State& state, double seconds, size_t programBytes,
            const std::vector<size_t>& chunks) {
  double floor = FloorSeconds(chunks);
  state.SetIterationTime(seconds);
  state.counters["MB_per_s"] = double(programBytes) / seconds / kBytesPerMB;
  state.counters["floor_MB_per_s"] = double(programBytes) / floor / kBytesPerMB;
  state.counters["ns_per_byte"] = seconds * kNsPerSecond / double(programBytes);
  state.counters["floor_ns_per_byte"] = floor * kNsPerSecond / double(programBytes);
  state.counters["vs_floor"] = seconds / floor;
  state.counters["chunks"] = double(chunks.size());
}

void BM_TransmitCharUnpaced(benchmark::State& state) {
  for (auto _ : state) {
    CallerLine line;
    if (!line.Open(false)) {
      state.SkipWithError("the line did not open");
      return;
    }
    InitCommLibrary();
    ComPort* port = nullptr;
    PortDriver.OpenPort(port, 0, kRingBytes, kRingBytes);
    if (CommStatus != kCommOk) {
      state.SkipWithError("the port did not open");
      return;
    }
    PortDriver.SetLine(*port, kLineSpeed, kParityNone, 8, 1);
    SetFifo(port->baseAddress, true, kFifoTrigger);
    std::vector<size_t> chunks;
    Peer peer(line.peerFd, kTransmitBytes, false);
    notedSends = &chunks;
    int64_t startNs = NowNs();
    // The program's loop: fill the ring, then give the time slice away.
    for (size_t queued = 0; !peer.done();) {
      while (queued < kTransmitBytes && PortDriver.TransmitReady(*port)) {
        PortDriver.TransmitChar(*port, uint8_t('a' + queued % 26));
        ++queued;
      }
      pc::MachineIdle(kIdleSliceNs);
    }
    peer.Join();
    notedSends = nullptr;
    Report(state, double(peer.lastNs() - startNs) / kNsPerSecond, peer.bytes(), chunks);
    line.Close();
  }
}

// The wall's lines as a visit writes them, a few caller lines drawn with
// code page 437's boxes and accents.
std::vector<PString> RemoteWallText() {
  std::vector<PString> lines;
  for (const std::string& line : WallText()) lines.emplace_back(line);
  for (size_t i = 2; i < 12; i += 3)
    lines[i] = PString("@X0E\xDA\xC4\xC4\xBF caf\x82 \xB0\xDB    ");
  return lines;
}

// The sysop's terminal on a pseudo-terminal, as the door runs with one:
// painted at every wait and served at the delivery points. A thread reads
// what is painted.
class SysopPty {
 public:
  bool Open() {
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenColumns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
    if (!host::OpenSysopTerminal(slave_, slave_)) return false;
    host::AttachSysopTerminal(slave_, host::SoundMode::kNone);
    reader_ = std::thread([this] {
      std::vector<char> buffer(kReadChunk);
      pollfd p{master_, POLLIN, 0};
      while (!stop_.load()) {
        if (poll(&p, 1, kPtyPollMs) > 0 && read(master_, buffer.data(), buffer.size()) <= 0) break;
      }
    });
    return true;
  }
  ~SysopPty() {
    if (slave_ < 0) return;
    host::DetachSysopTerminal();
    host::RestoreSysopTerminal();
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(master_);
    close(slave_);
  }

 private:
  static constexpr int kScreenRows = 25;
  static constexpr int kScreenColumns = 80;
  static constexpr int kPtyPollMs = 10;
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

void WriteTextToCaller(benchmark::State& state, bool utf8, bool sysopTerminal) {
  for (auto _ : state) {
    CallerLine line;
    if (!line.Open(utf8)) {
      state.SkipWithError("the line did not open");
      return;
    }
    SysopPty pty;
    if (sysopTerminal && !pty.Open()) {
      state.SkipWithError("no pseudo-terminal for the sysop");
      return;
    }
    pc::LoadProgram({"C:\\DOOR.EXE"}, {});
    pc::InitConsoleRuntime();
    InitCommLibrary();
    ResetParser();
    ResetDoorSession();
    DoorSession.ansiEnabled = true;
    DoorSession.localMode = false;
    DoorSession.dropFileLoaded = true;
    DoorSession.configLoaded = true;
    DoorSession.timeLimitActive = false;
    DoorSession.dropRecord[DropOffset("port")] = 1;    // COM1
    DoorSession.dropRecord[DropOffset("driver")] = 0;  // the UART driver
    OpenRemoteLink();
    std::vector<PString> lines = RemoteWallText();
    std::vector<size_t> chunks;
    Peer peer(line.peerFd, 0, true);
    notedSends = &chunks;
    int64_t startNs = NowNs();
    for (int copy = 0; copy < kWallCopies; ++copy) {
      for (const PString& text : lines) WriteLine(text);
    }
    WriteText(PString(kEndMarker));
    // What is still in the ring goes while the program waits.
    while (!peer.done()) pc::MachineIdle(kIdleSliceNs);
    peer.Join();
    notedSends = nullptr;
    Report(state, double(peer.lastNs() - startNs) / kNsPerSecond,
           utf8 ? peer.utf8Characters() : peer.bytes(), chunks);
    ShutDownRemoteLink();
    line.Close();
  }
}

void BM_WriteTextToCaller(benchmark::State& state) { WriteTextToCaller(state, false, false); }
void BM_WriteTextToUtf8Caller(benchmark::State& state) { WriteTextToCaller(state, true, false); }
void BM_WriteTextToCallerWithSysopTerminal(benchmark::State& state) {
  WriteTextToCaller(state, false, true);
}

BENCHMARK(BM_TransmitCharUnpaced)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTextToCaller)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTextToUtf8Caller)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTextToCallerWithSysopTerminal)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
