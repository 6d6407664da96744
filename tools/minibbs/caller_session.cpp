#include "tools/minibbs/caller_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>

#include "tools/minibbs/caller_input.h"
#include "tools/minibbs/door_run.h"
#include "tools/minibbs/node_files.h"

namespace minibbs {

namespace {

// Telnet: the board echoes and the caller's terminal sends each key as it
// is typed (RFC 857, RFC 858).
constexpr char kCharacterMode[] = "\xff\xfb\x01\xff\xfb\x03";
constexpr int kNameLength = 30;  // the drop file's user name
// A caller who types nothing for this long at a minibbs prompt is dropped.
constexpr int kPromptTimeoutMs = 5 * 60 * 1000;

std::mutex logMutex;

bool SendText(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, kPromptTimeoutMs) <= 0) return false;
      continue;
    }
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// The next character the caller types, or nothing when the caller is gone
// or silent too long.
std::optional<int> ReadCharacter(int fd, CallerInput& input) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, kPromptTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    uint8_t byte;
    ssize_t n = recv(fd, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    int character = FeedCallerByte(input, byte);
    if (character != kNone) return character;
  }
}

// The LF or NUL that follows an Enter's CR, when it is already there: left
// behind, it would reach the door as a key.
void TakeLineEndRest(int fd, CallerInput& input) {
  uint8_t byte;
  while (input.state == CallerInput::State::kCarriageReturn &&
         recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && (byte == '\n' || byte == '\0')) {
    recv(fd, &byte, 1, MSG_DONTWAIT);
    FeedCallerByte(input, byte);
  }
}

std::optional<std::string> ReadLine(int fd, CallerInput& input, size_t maxLength) {
  LineEditor line;
  line.maxLength = maxLength;
  while (!line.done) {
    std::optional<int> character = ReadCharacter(fd, input);
    if (!character) return std::nullopt;
    if (!SendText(fd, EditLine(line, *character))) return std::nullopt;
  }
  TakeLineEndRest(fd, input);
  return line.text;
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string NodeName(int node) { return "node " + std::to_string(node); }

// Runs the door once; false when the caller is gone afterwards.
bool CallDoor(const Board& board, int fd, int node, const std::string& name) {
  const Options& o = board.options;
  std::string error = WriteNodeFiles(o.directory, {node, name, o.minutes, o.fossil});
  if (!error.empty()) {
    Log(NodeName(node) + ": " + error);
    SendText(fd, "The door is out of order today.\r\n");
    return false;
  }
  Log(NodeName(node) + ": " + name + " opens the door");
  DoorLaunch launch{o.door, o.directory, node, fd, o.fossil, o.paced, board.passedSettings};
  int level = RunDoor(launch, error);
  // The door shares the connection's file status and leaves it non-blocking.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (level < 0) {
    Log(NodeName(node) + ": " + error);
    return SendText(fd, "\r\nThe door failed.\r\n");
  }
  std::optional<int> left = MinutesLeft(o.directory, node);
  std::string minutes = left ? std::to_string(*left) : "unknown";
  Log(NodeName(node) + ": the door ended with error level " + std::to_string(level) + ", " +
      minutes + " minutes left");
  return SendText(fd, "\x1b[0m\r\nBack at minibbs: the door ended with error level " +
                          std::to_string(level) + ", " + minutes + " minutes left.\r\n");
}

void ServeOnNode(const Board& board, int fd, int node) {
  CallerInput input;
  if (!SendText(
          fd, std::string(kCharacterMode) + "\r\nWelcome to minibbs, " + NodeName(node) + ".\r\n"))
    return;
  std::string name;
  if (board.options.askNames) {
    if (!SendText(fd, "Your name (Enter for a guest name): ")) return;
    std::optional<std::string> typed = ReadLine(fd, input, kNameLength);
    if (!typed) return;
    name = Trimmed(*typed);
  }
  if (name.empty()) name = "Guest " + std::to_string(node);
  for (;;) {
    if (!CallDoor(board, fd, node, name)) return;
    if (!SendText(fd, "Open the door again (y/N)? ")) return;
    std::optional<std::string> answer = ReadLine(fd, input, 1);
    if (!answer || (*answer != "y" && *answer != "Y")) break;
  }
  SendText(fd, "Goodbye.\r\n");
}

}  // namespace

void Log(const std::string& line) {
  std::lock_guard lock(logMutex);
  std::printf("minibbs: %s\n", line.c_str());
  std::fflush(stdout);
}

void ServeCaller(const Board& board, int fd) {
  int node = board.nodes->Take();
  if (node == 0) {
    Log("all nodes busy, a caller is turned away");
    SendText(fd, "All nodes are busy; please call again later.\r\n");
  } else {
    ServeOnNode(board, fd, node);
    Log(NodeName(node) + ": free again");
    board.nodes->Give(node);
  }
  close(fd);
}

}  // namespace minibbs
