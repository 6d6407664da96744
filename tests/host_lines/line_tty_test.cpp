// A direct line on a pty: bytes both ways in raw mode through COM1's UART.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "host/line_setup.h"
#include "host/poller.h"
#include "pc/core/io_bus.h"
#include "pc/serial/serial.h"
#include "pc/serial/uart_registers.h"

namespace host {
namespace {

constexpr uint16_t kCom1 = 0x3F8;

TEST(LineTty, PtyCarriesRawBytesBothWays) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string path = ptsname(master);

  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  config.uartType = pc::UartType::k16450;
  config.uartPacing = false;
  pc::ResetMachine(config);
  pc::InstallSerial();
  SerialLineSettings settings;
  ASSERT_EQ(ParseSerialLineSettings({"VPC_COM1=tty:" + path}, settings), "");
  ASSERT_EQ(OpenSerialLines(settings), "");
  // A pty has no modem lines: the line shows as always there.
  EXPECT_EQ(pc::InPort(kCom1 + pc::kUartModemStatus) & (pc::kMsrDcd | pc::kMsrCts),
            pc::kMsrDcd | pc::kMsrCts);

  ASSERT_EQ(write(master, "a\r\n\x03\xff", 5), 5);
  std::string got;
  for (int i = 0; i < 20 && got.size() < 5; ++i) {
    WaitForHostEvents(10'000'000);
    while (pc::InPort(kCom1 + pc::kUartLineStatus) & pc::kLsrDataReady)
      got.push_back(char(pc::InPort(kCom1 + pc::kUartData)));
  }
  EXPECT_EQ(got, "a\r\n\x03\xff");  // raw: no line discipline in the way

  for (char c : std::string("z\n\r")) pc::OutPort(kCom1 + pc::kUartData, uint8_t(c));
  std::string out;
  char buf[64];
  pollfd p{master, POLLIN, 0};
  while (out.size() < 3 && poll(&p, 1, 200) > 0) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  EXPECT_EQ(out, "z\n\r");

  std::string error;
  ASSERT_EQ(ParseSerialLineSettings({"VPC_COM1=tty:/nonexistent/tty"}, settings), "");
  error = OpenSerialLines(settings);
  EXPECT_EQ(error, "VPC_COM1: cannot open /nonexistent/tty: No such file or directory");
  pc::ResetMachine();
  ClearPoller();
  close(master);
}

// "tty:PATH,utf8": the caller's terminal on the pty speaks UTF-8; a
// character written in two pieces arrives once.
TEST(LineTty, Utf8CallerOnAPty) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  config.uartType = pc::UartType::k16450;
  config.uartPacing = false;
  pc::ResetMachine(config);
  pc::InstallSerial();
  SerialLineSettings settings;
  ASSERT_EQ(
      ParseSerialLineSettings({"VPC_COM1=tty:" + std::string(ptsname(master)) + ",utf8"}, settings),
      "");
  ASSERT_EQ(OpenSerialLines(settings), "");

  auto readUart = [] {
    std::string got;
    for (int i = 0; i < 10; ++i) {
      WaitForHostEvents(10'000'000);
      while (pc::InPort(kCom1 + pc::kUartLineStatus) & pc::kLsrDataReady)
        got.push_back(char(pc::InPort(kCom1 + pc::kUartData)));
    }
    return got;
  };
  ASSERT_EQ(write(master, "\xC3\xA9\xE2\x94", 4), 4);
  EXPECT_EQ(readUart(), "\x82");
  ASSERT_EQ(write(master, "\x80!", 2), 2);
  EXPECT_EQ(readUart(), "\xC4!");

  for (char c : std::string("\xB3\x1b[H\n")) pc::OutPort(kCom1 + pc::kUartData, uint8_t(c));
  const std::string expected = "\xE2\x94\x82\x1b[H\n";
  std::string out;
  char buf[64];
  pollfd p{master, POLLIN, 0};
  while (out.size() < expected.size() && poll(&p, 1, 200) > 0) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  EXPECT_EQ(out, expected);
  pc::ResetMachine();
  ClearPoller();
  close(master);
}

// What the machine sent ahead of the clock (its paced transmitter runs ahead
// while the program idles) reaches the pty only when the host's time has
// come to it, and counts as on the wire until then.
TEST(LineTty, WhatTheMachineSentAheadOfTheClockWaitsForItsTime) {
  constexpr int64_t kAheadNs = 300'000'000;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  pc::MachineConfig config;  // the real clock
  config.uartType = pc::UartType::k16450;
  config.uartPacing = false;
  pc::ResetMachine(config);
  pc::InstallSerial();
  SerialLineSettings settings;
  ASSERT_EQ(ParseSerialLineSettings({std::string("VPC_COM1=tty:") + ptsname(master)}, settings),
            "");
  ASSERT_EQ(OpenSerialLines(settings), "");

  const int64_t startNs = HostNowNs();
  pc::RunClockAheadTo(pc::ClockReadingNs() + kAheadNs);
  for (char c : std::string("soon")) pc::OutPort(kCom1 + pc::kUartData, uint8_t(c));
  pollfd p{master, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "written before its time";
  EXPECT_EQ(pc::InPort(kCom1 + pc::kUartLineStatus) & pc::kLsrTransmitterEmpty, 0);
  std::string out;
  char buf[64];
  while (out.size() < 4 && HostNowNs() - startNs < 20 * kAheadNs) {
    WaitForHostEvents(kAheadNs);
    pollfd q{master, POLLIN, 0};
    if (poll(&q, 1, 0) == 1) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) out.append(buf, size_t(n));
    }
  }
  EXPECT_EQ(out, "soon");
  EXPECT_GE(HostNowNs() - startNs, kAheadNs);
  pc::ResetMachine();
  ClearPoller();
  close(master);
}

}  // namespace
}  // namespace host
