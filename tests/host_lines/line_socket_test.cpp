// Network lines on real sockets: a telnet or raw peer at the other end of a
// socket, the modem and UART of COM1 at this end.
#include "host/line_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/line_setup.h"
#include "host/line_tcp.h"
#include "host/poller.h"
#include "pc/core/interrupts.h"
#include "pc/core/io_bus.h"
#include "pc/core/memory.h"
#include "pc/serial/modem.h"
#include "pc/serial/serial.h"
#include "pc/serial/uart_registers.h"

namespace host {
namespace {

constexpr uint16_t kCom1 = 0x3F8;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

class LineSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::MachineConfig config;
    config.clock.mode = pc::ClockMode::kManual;
    config.uartType = pc::UartType::k16450;
    config.uartPacing = false;
    pc::ResetMachine(config);
    pc::InstallSerial();
  }
  void TearDown() override {
    pc::ResetMachine();
    ClearPoller();
    if (peer >= 0) close(peer);
  }
  // A socket pair: one end is the line's, the other the test's peer.
  void Plug(bool telnet, CallerCharset charset = CallerCharset::kCp437) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    peer = sv[1];
    auto line = std::make_unique<SocketLine>(sv[0], telnet, charset);
    modem = pc::BindNetworkLine(0, std::move(line));
    ASSERT_NE(modem, nullptr);
  }
  void PeerSend(const std::string& s) {
    ASSERT_EQ(write(peer, s.data(), s.size()), ssize_t(s.size()));
  }
  std::string PeerRead() {
    std::string got;
    char buf[4096];
    // The line sends what it gathered when the machine next waits.
    WaitForHostEvents(0);
    while (true) {
      pollfd p{peer, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      ssize_t n = read(peer, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }
  // Lets the poller hand over what the socket holds, then reads COM1.
  std::string UartRead() {
    std::string got;
    for (int round = 0; round < 20; ++round) {
      WaitForHostEvents(10'000'000);
      while (pc::InPort(kCom1 + pc::kUartLineStatus) & pc::kLsrDataReady)
        got.push_back(char(pc::InPort(kCom1 + pc::kUartData)));
    }
    return got;
  }
  void UartWrite(const std::string& s) {
    for (char c : s) pc::OutPort(kCom1 + pc::kUartData, uint8_t(c));
  }
  uint8_t Msr() { return pc::InPort(kCom1 + pc::kUartModemStatus); }

  int peer = -1;
  pc::Modem* modem = nullptr;
};

constexpr int IAC = kTelnetIac, WILL = kTelnetWill, DO = kTelnetDo;

TEST_F(LineSocketTest, TelnetCallerIsOnlineAndTextIsTranslated) {
  Plug(true);
  EXPECT_TRUE(modem->online());
  EXPECT_EQ(Msr() & pc::kMsrDcd, pc::kMsrDcd);
  EXPECT_EQ(PeerRead(), Bytes({IAC, WILL, 1, IAC, WILL, 3, IAC, WILL, 0, IAC, DO, 3, IAC, DO, 0}));
  // Not binary yet: the caller's Enter comes as CR LF or CR NUL.
  PeerSend("hi\r\nyo\r" + Bytes({0}));
  EXPECT_EQ(UartRead(), "hi\ryo\r");
  UartWrite("ok\r\n\xff");
  EXPECT_EQ(PeerRead(), "ok\r" + Bytes({0}) + "\n" + Bytes({IAC, IAC}));
}

TEST_F(LineSocketTest, BinaryTelnetCarriesEveryByteBothWays) {
  Plug(true);
  PeerRead();
  PeerSend(Bytes({IAC, DO, 0, IAC, WILL, 0, IAC, DO, 1, IAC, DO, 3, IAC, WILL, 3}));
  UartRead();
  EXPECT_TRUE(TelnetBinaryIn(static_cast<SocketLine*>(modem->network())->telnet()));
  std::string all, wire;
  for (int v = 0; v < 256; ++v) {
    all.push_back(char(v));
    wire.push_back(char(v));
    if (v == IAC) wire.push_back(char(v));
  }
  PeerSend(wire);
  EXPECT_EQ(UartRead(), all);
  UartWrite(all);
  EXPECT_EQ(PeerRead(), wire);
}

// A caller whose terminal speaks UTF-8: the text is translated, the telnet
// commands around and inside a character are not, and a character split
// across two reads arrives once.
TEST_F(LineSocketTest, Utf8CallerThroughTelnet) {
  Plug(true, CallerCharset::kUtf8);
  EXPECT_EQ(PeerRead(), Bytes({IAC, WILL, 1, IAC, WILL, 3, IAC, WILL, 0, IAC, DO, 3, IAC, DO, 0}));
  PeerSend("caf\xC3");
  EXPECT_EQ(UartRead(), "caf");
  PeerSend(Bytes({IAC, DO, 1}) + "\xA9 \xE2\x94" + Bytes({IAC, IAC}) + "\x80\r\n");
  // IAC IAC is the data byte FFh, which cuts the box line short.
  EXPECT_EQ(UartRead(), "\x82 \r");
  UartWrite("\xC4\x82\xFF\r\n\x1b[0m");
  EXPECT_EQ(PeerRead(), "\xE2\x94\x80\xC3\xA9\xC2\xA0\r" + Bytes({0}) + "\n\x1b[0m");
}

TEST_F(LineSocketTest, Utf8CallerOnARawLine) {
  Plug(false, CallerCharset::kUtf8);
  PeerSend("\xFF\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(UartRead(), "\x82?");
  UartWrite("\xDB\r");
  EXPECT_EQ(PeerRead(), "\xE2\x96\x88\r");
}

TEST_F(LineSocketTest, RawLinePassesBytesUntouched) {
  Plug(false);
  EXPECT_EQ(PeerRead(), "");  // no negotiation
  PeerSend("\r\n\xff");
  EXPECT_EQ(UartRead(), "\r\n\xff");
  UartWrite("\r\xff");
  EXPECT_EQ(PeerRead(), "\r\xff");
}

TEST_F(LineSocketTest, CallerHangingUpDropsCarrierAfterTheLastBytes) {
  Plug(false);
  Msr();
  PeerSend("bye");
  close(peer);
  peer = -1;
  std::string got = UartRead();
  EXPECT_EQ(got, "bye\r\nNO CARRIER\r\n");
  EXPECT_EQ(Msr() & (pc::kMsrDcd | pc::kMsrDeltaDcd), pc::kMsrDeltaDcd);
}

TEST_F(LineSocketTest, DroppingDtrClosesTheConnection) {
  Plug(false);
  pc::OutPort(kCom1 + pc::kUartModemControl, pc::kMcrRts);
  char c;
  EXPECT_EQ(read(peer, &c, 1), 0);  // end of stream at the caller
}

// More than every buffer on the way holds, both ways, with each side
// stalling the other: every byte arrives once and in order.
TEST_F(LineSocketTest, BulkDataSurvivesBackPressureBothWays) {
  Plug(false);
  std::string pattern;
  for (int i = 0; i < 60000; ++i) pattern.push_back(char('a' + i % 23));

  // In: the caller sends it all while the door reads slowly.
  size_t sentIn = 0;
  std::string gotIn;
  for (int round = 0; round < 20000 && gotIn.size() < pattern.size(); ++round) {
    if (sentIn < pattern.size()) {
      ssize_t n = send(peer, pattern.data() + sentIn, pattern.size() - sentIn, MSG_DONTWAIT);
      if (n > 0) sentIn += size_t(n);
    }
    WaitForHostEvents(0);
    for (int i = 0; i < 100 && (pc::InPort(kCom1 + pc::kUartLineStatus) & pc::kLsrDataReady); ++i)
      gotIn.push_back(char(pc::InPort(kCom1 + pc::kUartData)));
  }
  EXPECT_EQ(gotIn, pattern);

  // Out: the door writes it all, waiting for THR empty, while the caller
  // reads late.
  std::string gotOut;
  char buf[8192];
  for (size_t i = 0; i < pattern.size();) {
    if (pc::InPort(kCom1 + pc::kUartLineStatus) & pc::kLsrThrEmpty) {
      pc::OutPort(kCom1 + pc::kUartData, uint8_t(pattern[i++]));
      continue;
    }
    WaitForHostEvents(0);
    ssize_t n = recv(peer, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) gotOut.append(buf, size_t(n));
  }
  for (int round = 0; round < 200 && gotOut.size() < pattern.size(); ++round) {
    WaitForHostEvents(1'000'000);
    ssize_t n = recv(peer, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) gotOut.append(buf, size_t(n));
  }
  EXPECT_EQ(gotOut, pattern);
}

// Bytes the line gathered for the socket have not left yet: the UART shows
// its transmitter empty only once they are written.
TEST_F(LineSocketTest, TransmitterShowsEmptyOnlyOnceTheSocketHasTheBytes) {
  Plug(false);
  auto transmitterEmpty = [] {
    return (pc::InPort(kCom1 + pc::kUartLineStatus) & pc::kLsrTransmitterEmpty) != 0;
  };
  UartWrite("bye");
  EXPECT_FALSE(transmitterEmpty()) << "the line gathers them until the machine next waits";
  WaitForHostEvents(0);
  EXPECT_TRUE(transmitterEmpty());
  EXPECT_EQ(PeerRead(), "bye");
}

// Characters the machine sent ahead of the clock (a paced transmitter runs
// ahead while the program idles) wait in the line until the host's time has
// come to theirs, and count as on the wire meanwhile.
TEST_F(LineSocketTest, WhatTheMachineSentAheadOfTheClockWaitsForItsTime) {
  constexpr int64_t kAheadNs = 300'000'000;
  pc::MachineConfig config;
  config.uartType = pc::UartType::k16450;
  config.uartPacing = false;
  pc::ResetMachine(config);  // the real clock
  pc::InstallSerial();
  Plug(false);
  const int64_t startNs = HostNowNs();
  pc::RunClockAheadTo(pc::ClockReadingNs() + kAheadNs);
  UartWrite("ahead");
  WaitForHostEvents(0);
  pollfd p{peer, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "written before its time";
  EXPECT_EQ(pc::InPort(kCom1 + pc::kUartLineStatus) & pc::kLsrTransmitterEmpty, 0);
  std::string got;
  char buf[64];
  while (got.size() < 5 && HostNowNs() - startNs < 20 * kAheadNs) {
    WaitForHostEvents(kAheadNs);
    pollfd q{peer, POLLIN, 0};
    if (poll(&q, 1, 0) == 1) {
      ssize_t n = read(peer, buf, sizeof buf);
      if (n > 0) got.append(buf, size_t(n));
    }
  }
  EXPECT_EQ(got, "ahead");
  EXPECT_GE(HostNowNs() - startNs, kAheadNs);
}

// The FOSSIL's port takes thousands of bytes at once from the modem and is
// read in blocks: its full buffer holds the modem, which holds the socket.
TEST_F(LineSocketTest, BulkDataIntoTheFossilArrivesOnceAndInOrder) {
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  config.uartPacing = false;
  config.fossil = true;
  pc::ResetMachine(config);
  pc::InstallSerial();
  Plug(false);
  std::string pattern;
  for (int i = 0; i < 60000; ++i) pattern.push_back(char('A' + i % 29));
  size_t sent = 0;
  std::string got;
  for (int round = 0; round < 20000 && got.size() < pattern.size(); ++round) {
    if (sent < pattern.size()) {
      ssize_t n = send(peer, pattern.data() + sent, pattern.size() - sent, MSG_DONTWAIT);
      if (n > 0) sent += size_t(n);
    }
    WaitForHostEvents(0);
    pc::Regs r;
    r.ax = 0x1800;  // read block
    r.cx = 5000;
    r.es = 0x3000;
    r.di = 0;
    pc::CallInterrupt(0x14, r);
    std::string block(r.ax, '\0');
    pc::CopyFromMemory(0x3000, 0, block.data(), r.ax);
    got += block;
  }
  EXPECT_EQ(got, pattern);
}

TEST_F(LineSocketTest, ListenWaitsForOneCallerOverTcp) {
  SerialLineSettings settings;
  ASSERT_EQ(ParseSerialLineSettings({"VPC_COM1=listen:127.0.0.1:0,raw"}, settings), "");
  std::string said;
  std::string error = OpenSerialLines(settings, [&](const std::string& notice) {
    said = notice;
    // The caller connects while the line waits (the backlog takes it).
    uint16_t port = uint16_t(std::stoi(notice.substr(notice.rfind(':') + 1)));
    peer = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  });
  ASSERT_EQ(error, "");
  EXPECT_EQ(said.rfind("VPC_COM1: waiting for a caller on 127.0.0.1:", 0), 0u) << said;
  EXPECT_EQ(Msr() & pc::kMsrDcd, pc::kMsrDcd);
  PeerSend("tcp!");
  EXPECT_EQ(UartRead(), "tcp!");
}

TEST_F(LineSocketTest, TcpConnectsOutAndFailuresAreReported) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  uint16_t port = ntohs(a.sin_port);

  SerialLineSettings settings;
  ASSERT_EQ(ParseSerialLineSettings({"VPC_COM1=tcp:127.0.0.1:" + std::to_string(port)}, settings),
            "");
  ASSERT_EQ(OpenSerialLines(settings), "");
  peer = accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  EXPECT_EQ(PeerRead().substr(0, 3), Bytes({IAC, WILL, 1}));
  close(listener);

  // Nobody listens there any more.
  std::string error = OpenSerialLines(settings);
  EXPECT_EQ(error.rfind("VPC_COM1: cannot connect to 127.0.0.1:", 0), 0u) << error;
  ASSERT_EQ(ParseSerialLineSettings({"VPC_COM2=fd:999"}, settings), "");
  EXPECT_EQ(OpenSerialLines(settings), "VPC_COM2: descriptor 999 is not open");
}

}  // namespace
}  // namespace host
