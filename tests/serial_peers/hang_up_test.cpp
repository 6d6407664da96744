// A network line gathers the program's bytes until the machine waits; a
// hang-up or the end of the line must still send what was gathered.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/line_socket.h"
#include "host/poller.h"
#include "pc/core/io_bus.h"
#include "pc/serial/serial.h"
#include "pc/serial/uart_registers.h"

namespace serialpeers {
namespace {

constexpr uint16_t kCom1 = 0x3F8;

std::string ReadToEnd(int fd) {
  std::string got;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 1000) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, size_t(n));
  }
  return got;
}

struct HangUpCase {
  const char* name;
  bool dropDtr;  // else the machine (and the line with it) goes away
};

class HangUpTest : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUpTest, WhatWasSaidLastReachesTheCaller) {
  // No host wait happens in between: the manual clock and no poller.
  pc::MachineConfig config;
  config.clock.mode = pc::ClockMode::kManual;
  config.uartType = pc::UartType::k16450;
  config.uartPacing = false;
  pc::ResetMachine(config);
  pc::InstallSerial();
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_NE(pc::BindNetworkLine(0, std::make_unique<host::SocketLine>(sv[0], false)), nullptr);
  const std::string said = "Goodbye!\r\n";
  for (char c : said) pc::OutPort(kCom1 + pc::kUartData, uint8_t(c));
  if (GetParam().dropDtr)
    pc::OutPort(kCom1 + pc::kUartModemControl, pc::kMcrRts);
  else
    pc::ResetMachine();
  EXPECT_EQ(ReadToEnd(sv[1]), said);  // and then the end of the stream
  close(sv[1]);
  pc::ResetMachine();
  host::ClearPoller();
}

INSTANTIATE_TEST_SUITE_P(Ends, HangUpTest,
                         ::testing::Values(HangUpCase{"DtrDropped", true},
                                           HangUpCase{"LineDestroyed", false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace serialpeers
