// The system's telnet client on a pty, calling a listening COM1 line: the
// options settle, text crosses both ways, and once binary is agreed every
// byte value passes untouched, typed at the client and sent by the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/line_socket.h"
#include "host/telnet_codec.h"
#include "line_machine.h"
#include "tests/support/process_runner.h"

namespace serialpeers {
namespace {

constexpr int64_t kSettleLimitMs = 5000;
constexpr int64_t kTransferLimitMs = 5000;

// The client, started when the line listens, on a pty this test drives.
struct TelnetClient {
  testsupport::Child child;
  int pty = -1;
  std::string screen;  // everything the client wrote to its terminal

  void Start(uint16_t port) {
    // -8: binary both ways; -E: no escape character, so every byte typed is
    // data; -c: no personal start-up file.
    child = testsupport::StartOnTerminal(
        {.program = "telnet", .args = {"-8", "-E", "-c", "127.0.0.1", std::to_string(port)}}, 24,
        80);
    pty = child.terminal();
    fcntl(pty, F_SETFL, fcntl(pty, F_GETFL) | O_NONBLOCK);
  }
  void ReadScreen() {
    char buffer[4096];
    for (ssize_t n; (n = read(pty, buffer, sizeof buffer)) > 0;) screen.append(buffer, size_t(n));
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(pty, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  // What the client shows after `mark` (its own start-up lines before it).
  std::string ShownAfter(size_t mark) const { return screen.substr(mark); }
  void Stop() {
    testsupport::Stop(child);
    child = testsupport::Child();  // its terminal closes with it
    pty = -1;
  }
};

bool Settled(const host::TelnetState& t) {
  using host::TelnetQ;
  const auto& o = t.options;
  return o[host::kTelnetOptionBinary].us == TelnetQ::kYes &&
         o[host::kTelnetOptionBinary].him == TelnetQ::kYes &&
         o[host::kTelnetOptionEcho].us == TelnetQ::kYes &&
         o[host::kTelnetOptionSuppressGoAhead].us == TelnetQ::kYes &&
         o[host::kTelnetOptionSuppressGoAhead].him == TelnetQ::kYes;
}

class TelnetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveProgram("telnet"))
      GTEST_SKIP() << "no telnet client on this host (apt-get install telnet)";
    machine.Boot(false);
    std::string error =
        machine.OpenLines({"VPC_COM1=listen:127.0.0.1:0"}, [&](const std::string& n) {
          client.Start(uint16_t(std::stoi(n.substr(n.rfind(':') + 1))));
        });
    ASSERT_EQ(error, "");
    ASSERT_NE(machine.modem(), nullptr);
    line = static_cast<host::SocketLine*>(machine.modem()->network());
  }
  void TearDown() override {
    client.Stop();
    machine.Shutdown();
  }
  // Runs the program (echoing when asked) until the client shows `want`.
  bool ClientShows(size_t mark, const std::string& want, bool echo) {
    return machine.RunUntil([&] { return client.ShownAfter(mark).find(want) != std::string::npos; },
                            kTransferLimitMs,
                            [&] {
                              if (echo) machine.Transmit(machine.Receive());
                              client.ReadScreen();
                            });
  }

  LineMachine machine;
  TelnetClient client;
  host::SocketLine* line = nullptr;
};

TEST_F(TelnetClientTest, OptionsSettleAndTextCrossesBothWays) {
  ASSERT_TRUE(machine.RunUntil([&] { return Settled(line->telnet()); }, kSettleLimitMs,
                               [&] { client.ReadScreen(); }))
      << "client said: " << client.screen;
  EXPECT_TRUE(machine.modem()->online());
  EXPECT_TRUE(CarrierDetect(*machine.port));

  size_t mark = client.screen.size();
  machine.Transmit("Welcome, caller.\r\n");
  EXPECT_TRUE(ClientShows(mark, "Welcome, caller.\r\n", false)) << client.ShownAfter(mark);

  // Typed keys reach the program one for one and its echo is what the
  // caller sees: the client does not echo them itself.
  mark = client.screen.size();
  client.Type("hello\r");
  ASSERT_TRUE(ClientShows(mark, "hello\r", true)) << client.ShownAfter(mark);
  EXPECT_EQ(client.ShownAfter(mark), "hello\r");
}

TEST_F(TelnetClientTest, EveryByteValuePassesOnceBinaryIsAgreed) {
  ASSERT_TRUE(machine.RunUntil([&] { return Settled(line->telnet()); }, kSettleLimitMs,
                               [&] { client.ReadScreen(); }));
  std::string all;
  for (int v = 0; v < 256; ++v) all.push_back(char(v));

  // From the program to the caller's screen.
  size_t mark = client.screen.size();
  machine.Transmit(all);
  machine.RunUntil([&] { return client.ShownAfter(mark).size() >= all.size(); }, kTransferLimitMs,
                   [&] { client.ReadScreen(); });
  EXPECT_EQ(client.ShownAfter(mark), all);

  // From the caller's keyboard to the program.
  std::string got;
  client.Type(all);
  machine.RunUntil([&] { return got.size() >= all.size(); }, kTransferLimitMs,
                   [&] { got += machine.Receive(); });
  EXPECT_EQ(got, all);
}

}  // namespace
}  // namespace serialpeers
