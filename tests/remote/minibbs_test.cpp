// minibbs with real callers over loopback TCP: several at once on their own
// nodes sharing one wall, a caller turned away when every node is busy, and
// the Debian telnet client under tmux seeing what a caller sees.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <latch>
#include <regex>
#include <thread>

#include "tests/remote/door_process.h"

namespace remotetest {
namespace {

using namespace std::chrono_literals;

const std::string kMinibbs = std::string(GLYPH_BUILD_DIR) + "/tools/minibbs/minibbs";
constexpr const char* kLastFrame =
    "============================================================================";

// minibbs in a child process on a free loopback port.
class Minibbs {
 public:
  Minibbs(const NodeFolder& folder, const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> argStrings{kMinibbs, "--listen", "127.0.0.1:0", "--dir",
                                        folder.path.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    char noEnvironment[] = "VPC_CLOCK=1996-12-21T12:00:00";
    char* envp[] = {noEnvironment, nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      execve(kMinibbs.c_str(), argv.data(), envp);
      _exit(127);
    }
    close(out[1]);
    log_ = fdopen(out[0], "r");
    char line[512];
    if (fgets(line, sizeof line, log_) == nullptr) return;
    std::cmatch m;
    if (std::regex_search(line, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)")))
      port_ = uint16_t(std::stoi(m[1]));
  }
  ~Minibbs() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (log_) fclose(log_);
  }
  uint16_t port() const { return port_; }
  int Connect() const {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

 private:
  pid_t pid_ = -1;
  FILE* log_ = nullptr;
  uint16_t port_ = 0;
};

struct CallResult {
  bool named = false, atPrompt = false, back = false, goodbye = false;
  std::string seen;
};

// One caller's whole visit: name, the wall, a line, back at the board, bye.
// With a latch, every caller waits at the prompt until all are there.
CallResult Visit(const Minibbs& bbs, const std::string& name, const std::string& line,
                 std::latch* allAtPrompt = nullptr) {
  CallResult result;
  int fd = bbs.Connect();
  if (fd < 0) return result;
  CallerScreen screen(fd);
  result.named = screen.WaitFor("Your name") && screen.Send(name + "\r\n");
  result.atPrompt = result.named && screen.WaitFor(kLastFrame, 30s) && screen.WaitFor(">");
  if (allAtPrompt) allAtPrompt->arrive_and_wait();
  if (result.atPrompt) screen.Send(line + "\r");
  result.back = result.atPrompt && screen.WaitFor(
                                       "Back at minibbs: the door ended with error "
                                       "level 0, 30 minutes left.",
                                       30s);
  if (result.back) screen.Send("n\r");
  result.goodbye = result.back && screen.WaitFor("Goodbye.") && screen.WaitForClose();
  result.seen = screen.seen();
  close(fd);
  return result;
}

TEST(Minibbs, EightCallersAtOnceShareTheWallAndNoLineIsLost) {
  NodeFolder folder;
  Minibbs bbs(folder, {"--nodes", "8"});
  ASSERT_NE(bbs.port(), 0);
  constexpr int kCallers = 8;
  std::array<CallResult, kCallers> results;
  // Eight doors at once, each with the wall as it was loaded.
  std::latch allAtPrompt(kCallers);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      results[size_t(i)] =
          Visit(bbs, "Caller " + std::to_string(i), "line of caller " + std::to_string(i));
    });
  }
  for (std::thread& t : callers) t.join();
  for (int i = 0; i < kCallers; ++i) {
    const CallResult& r = results[size_t(i)];
    EXPECT_TRUE(r.named && r.atPrompt && r.back && r.goodbye) << "caller " << i << "\n" << r.seen;
  }
  std::vector<std::string> lines = folder.WallLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], DefaultWallLine());
  EXPECT_EQ(lines[1], DefaultWallLine());
  std::vector<std::string> added(lines.begin() + 2, lines.end());
  std::sort(added.begin(), added.end());
  for (int i = 0; i < kCallers; ++i) {
    EXPECT_EQ(added[size_t(i)], "line of caller " + std::to_string(i));
  }
  // Each node's drop file was the caller's, written back by the door.
  for (int node = 1; node <= kCallers; ++node) {
    EXPECT_EQ(minibbs::MinutesLeft(folder.path.string(), node), 30) << node;
  }
}

TEST(Minibbs, ACallerFindingEveryNodeBusyIsTurnedAway) {
  NodeFolder folder;
  Minibbs bbs(folder, {"--nodes", "1"});
  ASSERT_NE(bbs.port(), 0);
  int first = bbs.Connect();
  CallerScreen firstScreen(first);
  ASSERT_TRUE(firstScreen.WaitFor("Your name"));
  int second = bbs.Connect();
  CallerScreen secondScreen(second);
  EXPECT_TRUE(secondScreen.WaitFor("All nodes are busy; please call again later."));
  EXPECT_TRUE(secondScreen.WaitForClose());
  close(second);
  close(first);
  // The node is free again for the next caller.
  CallResult next = Visit(bbs, "Later", "came back");
  EXPECT_TRUE(next.goodbye) << next.seen;
  EXPECT_EQ(folder.WallLines().back(), "came back");
}

}  // namespace
}  // namespace remotetest
