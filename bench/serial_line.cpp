// The serial line end to end, on the real clock: the program on the machine
// drives COM1 through the UART driver, the modem and a TCP connection on
// loopback lead to a peer thread on this host.
//
//   transmit: bytes per second from TransmitChar to the TCP peer, paced at
//             115200 bps (the line's 11,520 bytes/s; vs_line is the ratio)
//             and unpaced, and the bytes sent per wake-up of the machine's
//             thread (its context switches);
//   echo:     one byte from the peer to the program and back; the median of
//             many round trips;
//   idle:     CPU of a program waiting on an open port with a caller who
//             sends nothing, from /proc over a few seconds.
//
// Run with --benchmark_repetitions and look at the medians: these machines
// are shared.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "comm/port.h"
#include "comm/uart_driver.h"
#include "host/drive_host_folder.h"
#include "host/line_setup.h"
#include "host/poller.h"
#include "pc/boot.h"
#include "pc/core/idle.h"
#include "pc/serial/serial.h"

namespace {

constexpr int32_t kLineSpeed = 115200;
constexpr double kLineBytesPerSecond = kLineSpeed / 10.0;  // 8N1: ten bits a character
constexpr uint16_t kRingBytes = 4096;
constexpr uint8_t kFifoTrigger = 8;
constexpr int64_t kNsPerMs = 1'000'000;
constexpr double kNsPerSecond = 1e9;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// COM1 open through the UART driver at 115200 bps, a raw TCP caller on
// loopback at the other end (peerFd).
struct Line {
  host::Poller poller;
  ComPort* port = nullptr;
  int peerFd = -1;

  bool Open(bool paced) {
    host::ClearPoller();
    pc::MachineConfig config;
    host::PutHostRootOnDriveC(config);
    config.uartPacing = paced;
    pc::BootMachine(config);
    pc::InstallSerial();
    InitPortLayer();
    InitUartDriver();
    pc::SetHostBridge(&poller);
    host::SerialLineSettings settings;
    host::ParseSerialLineSettings({"VPC_COM1=listen:127.0.0.1:0,raw"}, settings);
    std::string error = host::OpenSerialLines(settings, [&](const std::string& notice) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(std::stoi(notice.substr(notice.rfind(':') + 1))));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      peerFd = socket(AF_INET, SOCK_STREAM, 0);
      if (connect(peerFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) peerFd = -1;
    });
    if (!error.empty() || peerFd < 0) return false;
    int on = 1;
    setsockopt(peerFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    PortDriver.OpenPort(port, 0, kRingBytes, kRingBytes);
    if (CommStatus != kCommOk) return false;
    PortDriver.SetLine(*port, kLineSpeed, kParityNone, 8, 1);
    SetFifo(port->baseAddress, true, kFifoTrigger);
    return true;
  }
  void Close() {
    CloseAllPorts();
    pc::SetHostBridge(nullptr);
    pc::ResetMachine();
    host::ClearPoller();
    if (peerFd >= 0) close(peerFd);
    peerFd = -1;
  }
  // The program's loop: its work, then the time slice given away, as the
  // door's waits give it.
  void RunUntil(const std::atomic<bool>& done, const std::function<void()>& work) {
    while (!done.load()) {
      work();
      pc::MachineIdle();
    }
  }
};

// Context switches of this thread so far, from /proc/thread-self/status: a
// wake-up from poll is a voluntary one.
int64_t ThreadWakeUps() {
  std::ifstream in("/proc/thread-self/status");
  int64_t total = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("voluntary_ctxt_switches") ||
        line.starts_with("nonvoluntary_ctxt_switches"))
      total += std::stoll(line.substr(line.find(':') + 1));
  }
  return total;
}

void Transmit(benchmark::State& state, bool paced, size_t bytes) {
  Line line;
  if (!line.Open(paced)) {
    state.SkipWithError("the line did not open");
    return;
  }
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::atomic<int64_t> lastNs{0};
    std::thread peer([&] {
      std::vector<char> buffer(65536);
      for (size_t got = 0; got < bytes;) {
        ssize_t n = read(line.peerFd, buffer.data(), buffer.size());
        if (n <= 0) break;
        got += size_t(n);
        lastNs = NowNs();
      }
      done = true;
    });
    int64_t startNs = NowNs();
    int64_t wakeUps0 = ThreadWakeUps();
    size_t queued = 0;
    line.RunUntil(done, [&] {
      while (queued < bytes && PortDriver.TransmitReady(*line.port)) {
        PortDriver.TransmitChar(*line.port, uint8_t('a' + queued % 26));
        ++queued;
      }
    });
    peer.join();
    double seconds = double(lastNs.load() - startNs) / kNsPerSecond;
    state.SetIterationTime(seconds);
    state.counters["bytes_per_s"] = double(bytes) / seconds;
    state.counters["bytes_per_wakeup"] =
        double(bytes) / double(std::max<int64_t>(ThreadWakeUps() - wakeUps0, 1));
    if (paced) state.counters["vs_line"] = double(bytes) / seconds / kLineBytesPerSecond;
  }
  line.Close();
}

// Two seconds of the paced line per run; unpaced, as much as the host moves.
void BM_TransmitPaced(benchmark::State& state) {
  Transmit(state, true, size_t(2 * kLineBytesPerSecond));
}
void BM_TransmitUnpaced(benchmark::State& state) { Transmit(state, false, 4'000'000); }

void BM_EchoRoundTrip(benchmark::State& state) {
  constexpr int kTrips = 2000;
  Line line;
  if (!line.Open(false)) {
    state.SkipWithError("the line did not open");
    return;
  }
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::vector<int64_t> trips;
    std::thread peer([&] {
      for (int i = 0; i < kTrips; ++i) {
        char out = char('A' + i % 26), in = 0;
        int64_t t0 = NowNs();
        if (write(line.peerFd, &out, 1) != 1 || read(line.peerFd, &in, 1) != 1 || in != out) break;
        trips.push_back(NowNs() - t0);
      }
      done = true;
    });
    int64_t startNs = NowNs();
    line.RunUntil(done, [&] {
      while (PortDriver.ReceiveReady(*line.port)) {
        uint8_t byte = 0;
        PortDriver.ReceiveChar(*line.port, byte);
        PortDriver.TransmitChar(*line.port, byte);
      }
    });
    peer.join();
    state.SetIterationTime(double(NowNs() - startNs) / kNsPerSecond);
    if (trips.size() != size_t(kTrips)) {
      state.SkipWithError("a round trip failed");
      break;
    }
    std::sort(trips.begin(), trips.end());
    state.counters["median_us"] = double(trips[trips.size() / 2]) / 1e3;
    state.counters["p99_us"] = double(trips[trips.size() * 99 / 100]) / 1e3;
  }
  line.Close();
}

// Nanoseconds this thread has run, from /proc/thread-self/schedstat.
int64_t ThreadCpuNs() {
  std::ifstream in("/proc/thread-self/schedstat");
  int64_t ns = 0;
  in >> ns;
  return ns;
}

void BM_IdleOpenPort(benchmark::State& state) {
  constexpr int64_t kIdleNs = 3'000'000'000;
  Line line;
  if (!line.Open(true)) {
    state.SkipWithError("the line did not open");
    return;
  }
  for (auto _ : state) {
    int64_t cpu0 = ThreadCpuNs(), t0 = NowNs();
    // A program waiting for the caller's key: it looks at the ring and
    // gives its time slice away, as the door's key wait does.
    while (NowNs() - t0 < kIdleNs) {
      if (PortDriver.ReceiveReady(*line.port)) break;
      pc::MachineIdle();
    }
    int64_t cpu = ThreadCpuNs() - cpu0, elapsed = NowNs() - t0;
    state.SetIterationTime(double(elapsed) / kNsPerSecond);
    state.counters["cpu_percent"] = 100.0 * double(cpu) / double(elapsed);
  }
  line.Close();
}

BENCHMARK(BM_TransmitPaced)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransmitUnpaced)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EchoRoundTrip)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleOpenPort)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
