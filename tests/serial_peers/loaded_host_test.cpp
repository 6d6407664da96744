// A TCP caller's flood on a paced line with RTS/CTS flow on, while the host
// wakes the machine late at every wait, as a loaded host does: every byte
// arrives, in order, on every UART type, and no overrun is ever reported.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "line_machine.h"
#include "peer_reports.h"

namespace serialpeers {
namespace {

// Every wait of the machine ends this much later than asked: 38 characters
// at 38400 bps fall due at once, more than a FIFO's slack above its trigger.
constexpr auto kLateness = std::chrono::milliseconds(10);

// The poller, late on every return.
struct LatePoller : pc::HostBridge {
  void WaitForEvents(int64_t timeoutNs) override {
    host::WaitForHostEvents(timeoutNs);
    std::this_thread::sleep_for(kLateness);
  }
};

struct UartCase {
  const char* name;
  pc::UartType type;
};

class LoadedHost : public ::testing::TestWithParam<UartCase> {};

TEST_P(LoadedHost, FloodWithFlowControlArrivesWhole) {
  // More than the ring holds, so that RTS must hold the caller back while
  // the program does not read.
  constexpr size_t kFloodBytes = 8000;
  constexpr uint16_t kStopMark = 3000, kResumeMark = 500;
  constexpr uint16_t kRtsCtsOptions = 0x0A;
  constexpr int64_t kReadingMs = 100, kStallMs = 1000;
  constexpr int64_t kLimitMs = 90000;  // a sanitizer build on a small machine
  std::string flood;
  for (size_t i = 0; i < kFloodBytes; ++i) flood.push_back(char('!' + i % 90));

  LineMachine machine;
  machine.Boot(true, GetParam().type);
  LatePoller late;
  pc::SetHostBridge(&late);
  int peer = -1;
  ASSERT_EQ(machine.OpenLines({"VPC_COM1=listen:127.0.0.1:0,raw"},
                              [&](const std::string& n) {
                                peer = ConnectTo(uint16_t(std::stoi(n.substr(n.rfind(':') + 1))));
                              }),
            "");
  ASSERT_GE(peer, 0);
  EnableHardwareFlow(*machine.port, kStopMark, kResumeMark, kRtsCtsOptions);
  reports = {};
  machine.port->errorProc = CountReport;

  std::thread caller([&] {
    for (size_t sent = 0; sent < flood.size();) {
      ssize_t n = write(peer, flood.data() + sent, flood.size() - sent);
      if (n <= 0) break;
      sent += size_t(n);
    }
    close(peer);
  });
  std::string got;
  bool heldBack = false;
  const int64_t startNs = host::HostNowNs();
  // The modem says the call ended through the same ring, after what it
  // still held for the port: carrier drops before that has come.
  const std::string line = flood + "\r\nNO CARRIER\r\n";
  bool ended = machine.RunUntil(
      [&] { return got.size() >= line.size() || got.ends_with("NO CARRIER\r\n"); }, kLimitMs,
      [&] {
        heldBack |= machine.port->rxBlocked;
        int64_t ms = (host::HostNowNs() - startNs) / kNsPerMs;
        if (ms % (kReadingMs + kStallMs) >= kStallMs) got += machine.Receive();
      });
  caller.join();
  machine.Shutdown();

  EXPECT_TRUE(ended) << "the call did not end in time; " << got.size() << " bytes read";
  EXPECT_TRUE(heldBack) << "RTS never held the caller back";
  EXPECT_EQ(reports.overruns, 0);
  EXPECT_EQ(reports.dataLost, 0);
  EXPECT_EQ(got.size(), line.size());
  EXPECT_TRUE(got == line) << "bytes lost, out of order or not the caller's";
}

INSTANTIATE_TEST_SUITE_P(Uarts, LoadedHost,
                         ::testing::Values(UartCase{"Uart8250B", pc::UartType::k8250B},
                                           UartCase{"Uart16450", pc::UartType::k16450},
                                           UartCase{"Uart16550", pc::UartType::k16550},
                                           UartCase{"Uart16550A", pc::UartType::k16550A}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace serialpeers
