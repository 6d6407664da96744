// Peers that are not polite: a TCP caller whose telnet commands and doubled
// IACs arrive cut across separate segments, and a caller on standard input
// and output through pipes, whose end of input is the end of the call.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "line_machine.h"

namespace serialpeers {
namespace {

constexpr int64_t kLimitMs = 5000;
constexpr uint8_t IAC = 255, WILL = 251, DO = 253, BINARY = 0;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

int ConnectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

TEST(SplitSegments, CommandsAndDoubledIacCutAcrossSegments) {
  LineMachine machine;
  machine.Boot(false);
  int peer = -1;
  ASSERT_EQ(machine.OpenLines({"VPC_COM1=listen:127.0.0.1:0"},
                              [&](const std::string& n) {
                                peer = ConnectTo(uint16_t(std::stoi(n.substr(n.rfind(':') + 1))));
                              }),
            "");
  ASSERT_GE(peer, 0);
  // Text path first: CR NUL with the cut between them, and IAC IAC cut.
  // Then the binary answers, each command cut inside, and data after.
  const std::vector<std::string> segments = {
      "a\r",
      Bytes({0}) + "b" + Bytes({IAC}),
      Bytes({IAC}) + "c" + Bytes({IAC}),
      Bytes({WILL}),
      Bytes({BINARY, IAC, DO}),
      Bytes({BINARY}) + "\r",
      Bytes({0, IAC}),
      Bytes({IAC, 'z'}),
  };
  std::string got;
  for (const std::string& segment : segments) {
    ASSERT_EQ(write(peer, segment.data(), segment.size()), ssize_t(segment.size()));
    // Each piece is read on its own before the next is sent.
    machine.RunUntil([] { return false; }, 20, [&] { got += machine.Receive(); });
  }
  machine.RunUntil([&] { return got.size() >= 8; }, kLimitMs, [&] { got += machine.Receive(); });
  // Before binary, CR NUL is one CR; once binary is on, the NUL is data.
  EXPECT_EQ(got,
            "a\rb\xff"
            "c\r" +
                Bytes({0, IAC, 'z'}));
  close(peer);
  machine.Shutdown();
}

// The program's side of the stdio test, in a child whose standard input and
// output are the pipes: echoes until the carrier goes, and exits 0 only if
// the carrier went after every byte had been received.
[[noreturn]] void EchoOnStdioUntilCarrierLost(size_t expected) {
  LineMachine machine;
  machine.Boot(false);
  if (!machine.OpenLines({"VPC_COM1=stdio"}).empty()) _exit(2);
  size_t received = 0;
  bool lost = !machine.RunUntil([&] { return !CarrierDetect(*machine.port); }, kLimitMs,
                                [&] {
                                  std::string bytes = machine.Receive();
                                  received += bytes.size();
                                  machine.Transmit(bytes);
                                });
  received += machine.Receive().size();
  // What was echoed leaves before the program ends.
  machine.RunUntil([&] { return TransmitterEmpty(*machine.port); }, kLimitMs);
  machine.RunUntil([] { return false; }, 50);
  machine.Shutdown();
  _exit(lost ? 3 : received == expected ? 0 : 4);
}

TEST(StdioLine, PipesCarryEveryByteAndEndOfInputIsLossOfCarrier) {
  std::string all;
  for (int round = 0; round < 4; ++round)
    for (int v = 0; v < 256; ++v) all.push_back(char(v));
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    close(toChild[1]);
    close(fromChild[0]);
    EchoOnStdioUntilCarrierLost(all.size());
  }
  close(toChild[0]);
  close(fromChild[1]);
  ASSERT_EQ(write(toChild[1], all.data(), all.size()), ssize_t(all.size()));
  close(toChild[1]);  // the caller is gone
  std::string echoed;
  char buffer[4096];
  pollfd p{fromChild[0], POLLIN, 0};
  while (poll(&p, 1, int(kLimitMs)) > 0) {
    ssize_t n = read(fromChild[0], buffer, sizeof buffer);
    if (n <= 0) break;
    echoed.append(buffer, size_t(n));
  }
  close(fromChild[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: carrier never dropped, 4: bytes missing";
  EXPECT_EQ(echoed, all);
}

}  // namespace
}  // namespace serialpeers
