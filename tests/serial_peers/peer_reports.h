// What the serial peer tests share: a loopback TCP caller, and the count of
// line errors the driver reported through the port's error handler.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "comm/port.h"

namespace serialpeers {

// A connection to the loopback port; -1 when it cannot be made.
inline int ConnectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  close(fd);
  return -1;
}

// Overruns and lost bytes the driver reported; a test clears it first.
struct Reports {
  int overruns = 0;
  int dataLost = 0;
};
inline Reports reports;
// The port's error handler, counting into reports.
inline void CountReport(uint32_t, uint16_t& code) {
  if (code % kReportedClass == kCommOverrun) ++reports.overruns;
  if (code % kReportedClass == kCommDataLost) ++reports.dataLost;
}

}  // namespace serialpeers
