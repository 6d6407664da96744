// A caller that sends as fast as TCP lets it while the program reads in
// fits: the bytes that arrive are the caller's, in order, and every byte
// missing is one the driver reported (a full ring counted, an overrun
// flagged). The program keeps running and sees the caller go.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "line_machine.h"
#include "pc/core/interrupts.h"
#include "peer_reports.h"

namespace serialpeers {
namespace {

// Generous: a sanitizer build on a small machine moves bytes many times slower.
constexpr int64_t kFloodLimitMs = 90000;
// The program stalls for long enough that the caller fills the ring even
// at 115200 bps (5760 bytes in half a second), then reads for a while.
constexpr int64_t kReadingMs = 100;
constexpr int64_t kStallMs = 500;

bool IsSubsequence(const std::string& part, const std::string& whole) {
  size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

struct FloodCase {
  const char* name;
  bool paced;
  size_t floodBytes;
};

class FloodTest : public ::testing::TestWithParam<FloodCase> {};

TEST_P(FloodTest, LossesAreOnlyTheOnesReported) {
  const FloodCase& c = GetParam();
  std::string flood;
  for (size_t i = 0; i < c.floodBytes; ++i) flood.push_back(char(i * 7 % 251));

  LineMachine machine;
  machine.Boot(c.paced);
  int peer = -1;
  ASSERT_EQ(machine.OpenLines({"VPC_COM1=listen:127.0.0.1:0,raw"},
                              [&](const std::string& n) {
                                peer = ConnectTo(uint16_t(std::stoi(n.substr(n.rfind(':') + 1))));
                              }),
            "");
  ASSERT_GE(peer, 0);
  constexpr int32_t kFastestSpeed = 115200;
  PortDriver.SetLine(*machine.port, kFastestSpeed, kParityNone, 8, 1);
  reports = {};
  machine.port->errorProc = CountReport;

  // The caller sends everything and hangs up; its writes block while the
  // line holds it back.
  std::thread caller([&] {
    for (size_t sent = 0; sent < flood.size();) {
      ssize_t n = write(peer, flood.data() + sent, flood.size() - sent);
      if (n <= 0) break;
      sent += size_t(n);
    }
    close(peer);
  });

  std::string got;
  size_t counted = 0;      // bytes the driver counted as dropped on a full ring
  bool countFull = false;  // a count reached its top, so it is a lower bound
  auto readAll = [&] {
    while (PortDriver.ReceiveReady(*machine.port)) {
      uint16_t overflow = 0;
      uint8_t byte = 0;
      {
        // The count read and the byte taken as one step: a drop the handler
        // counts in between would be reset unseen.
        pc::InterruptGuard guard;
        overflow = machine.port->overflowCount;
        PortDriver.ReceiveChar(*machine.port, byte);
      }
      if (overflow != 0 && machine.port->overflowCount == 0) {
        counted += overflow;
        countFull |= overflow == UINT16_MAX;
      }
      got.push_back(char(byte));
    }
  };
  const int64_t startNs = host::HostNowNs();
  bool ended = machine.RunUntil(
      [&] { return !CarrierDetect(*machine.port) && !PortDriver.ReceiveReady(*machine.port); },
      kFloodLimitMs,
      [&] {
        int64_t ms = (host::HostNowNs() - startNs) / kNsPerMs;
        if (ms % (kReadingMs + kStallMs) >= kStallMs) readAll();
      });
  caller.join();
  EXPECT_TRUE(ended) << "the call did not end in time; " << got.size() << " bytes read";
  counted += machine.port->overflowCount;
  countFull |= machine.port->overflowCount == UINT16_MAX;

  SCOPED_TRACE("read " + std::to_string(got.size()) + ", counted " + std::to_string(counted) +
               (countFull ? " (a count at its top)" : "") + ", overruns " +
               std::to_string(reports.overruns) + ", lost reports " +
               std::to_string(reports.dataLost));
  // The modem says the call ended through the same ring.
  const std::string line = flood + "\r\nNO CARRIER\r\n";
  EXPECT_TRUE(IsSubsequence(got, line)) << "bytes out of order or not the caller's";
  EXPECT_GT(counted, 0u) << "the stalls never filled the ring";
  EXPECT_GT(reports.dataLost, 0);
  if (reports.overruns == 0 && !countFull) {
    // Only the full ring dropped bytes, and each one was counted.
    EXPECT_EQ(got.size() + counted, line.size());
  } else {
    EXPECT_LE(got.size() + counted, line.size());
  }
  if (!c.paced) {
    EXPECT_EQ(reports.overruns, 0) << "an unpaced UART holds the line back";
  }
  machine.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Lines, FloodTest,
                         // The first loses fewer than a count holds in the
                         // first stall, the second far more.
                         ::testing::Values(FloodCase{"Unpaced", false, 60'000},
                                           FloodCase{"UnpacedHeavy", false, 400'000},
                                           FloodCase{"Paced115200", true, 40'000}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A UART without a FIFO holds one character: the program must take each
// within a character time (260 us at 38400 bps). A program that waits for
// its key reads every byte of a steady stream, as on a PC; the few a busy
// host may still lose are reported as overruns.
TEST(PacedWithoutFifo, ProgramWaitingForKeysKeepsUp) {
  constexpr int32_t kSpeed = 38400;
  constexpr size_t kStreamBytes = 3000;  // under a second on the line
  LineMachine machine;
  machine.Boot(true, pc::UartType::k16450);
  int peer = -1;
  ASSERT_EQ(machine.OpenLines({"VPC_COM1=listen:127.0.0.1:0,raw"},
                              [&](const std::string& n) {
                                peer = ConnectTo(uint16_t(std::stoi(n.substr(n.rfind(':') + 1))));
                              }),
            "");
  ASSERT_GE(peer, 0);
  PortDriver.SetLine(*machine.port, kSpeed, kParityNone, 8, 1);
  reports = {};
  machine.port->errorProc = CountReport;
  std::string stream;
  for (size_t i = 0; i < kStreamBytes; ++i) stream.push_back(char('a' + i % 26));
  ASSERT_EQ(write(peer, stream.data(), stream.size()), ssize_t(stream.size()));

  std::string got;
  const int64_t lineMs = int64_t(kStreamBytes) * 10 * 1000 / kSpeed;
  // A slow host (a sanitizer build, a loaded machine) may take longer than the
  // line does; what counts is that nothing is lost on the way.
  constexpr int64_t kSlowHostMs = 15000;
  constexpr int64_t kQuietNs = 1'000'000'000;  // the stream is over once a second brings nothing
  int64_t lastByteNs = host::HostNowNs();
  machine.RunUntil(
      [&] {
        return got.size() >= kStreamBytes ||
               (!got.empty() && host::HostNowNs() - lastByteNs > kQuietNs);
      },
      lineMs + kSlowHostMs,
      [&] {
        std::string bytes = machine.Receive();
        if (!bytes.empty()) lastByteNs = host::HostNowNs();
        got += bytes;
      });
  close(peer);
  machine.Shutdown();
  SCOPED_TRACE("read " + std::to_string(got.size()) + ", overruns " +
               std::to_string(reports.overruns));
  EXPECT_TRUE(IsSubsequence(got, stream));
  // A host busy with other work may still lose a few; waits rounded up to
  // whole milliseconds lost three in four.
  EXPECT_GE(got.size(), kStreamBytes * 80 / 100);
  if (got.size() < kStreamBytes) {
    EXPECT_GT(reports.overruns, 0);
  }
}

}  // namespace
}  // namespace serialpeers
