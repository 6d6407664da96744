#include "tools/minibbs/caller_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <optional>

#include "tools/minibbs/caller_input.h"
#include "tools/minibbs/door_run.h"
#include "tools/minibbs/node_files.h"
#include "tools/minibbs/watch_folder.h"

namespace minibbs {

namespace {

using Clock = std::chrono::steady_clock;

// Telnet: the board echoes and the caller's terminal sends each key as it
// is typed (RFC 857, RFC 858). Offered at the start and again after each
// door, whose own telnet may have left the options otherwise; an option
// already on is not answered again (RFC 1143), so the repeat costs nothing.
constexpr char kCharacterMode[] = "\xff\xfb\x01\xff\xfb\x03";
// Finding out whether the caller's terminal speaks UTF-8: from column 1,
// an "e" acute in UTF-8, two bytes that a UTF-8 terminal shows in one
// column and any other in two, then DSR 6, the request for a cursor
// position report (ECMA-48 8.3.35). Column 2 in the answer is UTF-8.
// Afterwards the probe is erased: column 1, erase in line (EL, 8.3.41).
constexpr char kCharsetProbe[] = "\r\xc3\xa9\x1b[6n";
constexpr char kCharsetProbeErase[] = "\r\x1b[K";
constexpr int kUtf8ProbeColumn = 2;
// A terminal that has not answered in this time is taken for code page
// 437; an answer that comes later is taken out at the name prompt.
constexpr auto kCharsetAnswerTime = std::chrono::seconds(1);
constexpr int kNameLength = 30;  // the drop file's user name
// A caller who answers nothing for this long at the prompt after the door
// is dropped.
constexpr auto kAgainPromptTime = std::chrono::minutes(5);
// A caller used to ending an answer with Enter may type one after the
// "y": it belongs to the answer, not to the door, where it would add an
// empty line to the wall. It is waited for this long.
constexpr auto kEnterAfterAnswerTime = std::chrono::milliseconds(500);
// A caller who takes none of what minibbs sends for this long is gone.
constexpr int kSendTimeoutMs = 5 * 60 * 1000;

LogWriter logWriter = nullptr;

bool SendText(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, kSendTimeoutMs) <= 0) return false;
      continue;
    }
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// Milliseconds to the deadline for poll, 0 when it has passed.
int MsUntil(Clock::time_point deadline) {
  int64_t left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return int(std::clamp<int64_t>(left, 0, INT_MAX));
}

// Waits for a byte from the caller until the deadline; false when the
// caller is gone or the deadline has passed (also while bytes keep coming).
bool WaitForByte(int fd, Clock::time_point deadline) {
  for (;;) {
    if (Clock::now() >= deadline) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, MsUntil(deadline));
    // A time-out may come a little early: the deadline decides.
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    return ready > 0;
  }
}

// The next byte from the caller, or nothing when the caller is gone or the
// deadline has passed.
std::optional<uint8_t> ReadByte(int fd, Clock::time_point deadline) {
  for (;;) {
    if (!WaitForByte(fd, deadline)) return std::nullopt;
    uint8_t byte;
    ssize_t n = recv(fd, &byte, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    return byte;
  }
}

// The next character the caller types, or nothing when the caller is gone
// or the deadline has passed.
std::optional<int> ReadCharacter(int fd, CallerInput& input, Clock::time_point deadline) {
  for (;;) {
    std::optional<uint8_t> byte = ReadByte(fd, deadline);
    if (!byte) return std::nullopt;
    int character = FeedCallerByte(input, *byte);
    if (character >= 0) return character;
  }
}

// On a board without names: a terminal is there once it has answered the
// telnet offers or the caller has typed, before the deadline. What came
// stays for the door.
bool CallerIsThere(int fd, Clock::time_point deadline) {
  for (;;) {
    if (!WaitForByte(fd, deadline)) return false;
    uint8_t byte;
    ssize_t n = recv(fd, &byte, 1, MSG_PEEK);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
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

// A line typed and ended with Enter before the deadline.
std::optional<std::string> ReadLine(int fd, CallerInput& input, size_t maxLength,
                                    Clock::time_point deadline) {
  LineEditor line;
  line.maxLength = maxLength;
  while (!line.done) {
    std::optional<int> character = ReadCharacter(fd, input, deadline);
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

// One connected caller: the connection and where it comes from, which every
// log line about the caller names.
struct Caller {
  int fd = -1;
  std::string address;
};

void LogCall(const Caller& caller, const std::string& text) { Log(caller.address + ": " + text); }

std::string NodeName(int node) { return "node " + std::to_string(node); }

struct CharsetFinding {
  bool utf8 = false;
  bool heard = false;  // the caller's side sent something meanwhile
};

// Asks the caller's terminal where the probe left its cursor, up to the
// answer time (or the login deadline, if sooner). What else the caller
// sends meanwhile, before any prompt, is dropped. Nothing when the caller
// is gone.
std::optional<CharsetFinding> FindCallersCharset(const Caller& caller, CallerInput& input,
                                                 Clock::time_point loginDeadline) {
  int fd = caller.fd;
  if (!SendText(fd, kCharsetProbe)) return std::nullopt;
  Clock::time_point deadline = std::min(Clock::now() + kCharsetAnswerTime, loginDeadline);
  CharsetFinding finding;
  bool answered = false;
  while (!answered) {
    std::optional<uint8_t> byte = ReadByte(fd, deadline);
    if (!byte) break;
    finding.heard = true;
    if (FeedCallerByte(input, *byte) == kCursorReport) {
      answered = true;
      finding.utf8 = input.report.column == kUtf8ProbeColumn;
    }
  }
  if (!SendText(fd, kCharsetProbeErase)) return std::nullopt;
  if (!answered && Clock::now() < deadline) return std::nullopt;  // gone
  LogCall(caller, std::string("its terminal ") +
                      (answered ? (finding.utf8 ? "speaks UTF-8" : "does not speak UTF-8")
                                : "did not say where its cursor is: code page 437"));
  return finding;
}

// Runs the door once; false when the caller is gone afterwards.
bool CallDoor(const Board& board, const Caller& caller, int node, const std::string& name,
              bool utf8) {
  const Options& o = board.options;
  int fd = caller.fd;
  std::string error = WriteNodeFiles(o.directory, {node, name, o.minutes, o.fossil});
  if (!error.empty()) {
    LogCall(caller, NodeName(node) + ": " + error);
    SendText(fd, "The door is out of order today.\r\n");
    return false;
  }
  DoorLaunch launch{o.door, o.directory,         node, fd, o.fossil, o.paced, utf8,
                    "",     board.passedSettings};
  std::string opens = NodeName(node) + ": " + name + " opens the door";
  if (!board.watchFolder.empty()) {
    launch.watchSocket = WatchSocketPath(board.watchFolder, node);
    opens += ", its screen on " + launch.watchSocket;
    // Without the facts the node is still watched, only unnamed in the list.
    std::string factsError = WriteCallFacts(board.watchFolder, node, name, std::time(nullptr));
    if (!factsError.empty()) LogCall(caller, NodeName(node) + ": " + factsError);
  }
  LogCall(caller, opens);
  int level = RunDoor(launch, error);
  if (!board.watchFolder.empty()) RemoveCallFacts(board.watchFolder, node);
  // The door shares the connection's file status and leaves it non-blocking.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (level < 0) {
    LogCall(caller, NodeName(node) + ": " + error);
    return SendText(fd, "\r\nThe door failed.\r\n");
  }
  std::optional<int> left = MinutesLeft(o.directory, node);
  std::string minutes = left ? std::to_string(*left) : "unknown";
  LogCall(caller, NodeName(node) + ": the door ended with error level " + std::to_string(level) +
                      ", " + minutes + " minutes left");
  return SendText(fd, std::string(kCharacterMode) +
                          "\x1b[0m\r\nBack at minibbs: the door ended with error level " +
                          std::to_string(level) + ", " + minutes + " minutes left.\r\n");
}

void TurnAway(const Caller& caller) {
  LogCall(caller, "all nodes busy, the caller is turned away");
  SendText(caller.fd, "All nodes are busy; please call again later.\r\n");
}

struct Login {
  std::string name;  // "" for a guest name
  bool utf8 = false;
};

// The caller's name and terminal; nothing when the caller is gone or did
// not log in in time.
std::optional<Login> LogIn(const Board& board, const Caller& caller, CallerInput& input) {
  const Options& o = board.options;
  int fd = caller.fd;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(LoginSeconds(o));
  if (!SendText(fd, std::string(kCharacterMode) + "\r\nWelcome to minibbs.\r\n"))
    return std::nullopt;
  Login login;
  login.utf8 = o.charset == Charset::kUtf8;
  bool heard = false;
  if (o.charset == Charset::kAuto) {
    std::optional<CharsetFinding> finding = FindCallersCharset(caller, input, deadline);
    if (!finding) return std::nullopt;
    login.utf8 = finding->utf8;
    heard = finding->heard;
  }
  if (o.askNames) {
    if (!SendText(fd, "Your name (Enter for a guest name): ")) return std::nullopt;
    std::optional<std::string> name = ReadLine(fd, input, kNameLength, deadline);
    if (name) {
      login.name = Trimmed(*name);
      return login;
    }
  } else if (heard || CallerIsThere(fd, deadline)) {
    return login;
  }
  if (Clock::now() >= deadline) {
    LogCall(caller, "did not log in in time and is dropped");
    SendText(fd, "\r\nTime is up; please call again.\r\n");
  }
  return std::nullopt;
}

// An Enter typed right after a one-key answer, within a moment; any other
// byte stays for the door.
void TakeEnterAfterAnswer(int fd, CallerInput& input) {
  if (!WaitForByte(fd, Clock::now() + kEnterAfterAnswerTime)) return;
  uint8_t byte;
  if (recv(fd, &byte, 1, MSG_PEEK) != 1 || (byte != '\r' && byte != '\n')) return;
  recv(fd, &byte, 1, 0);
  FeedCallerByte(input, byte);
  TakeLineEndRest(fd, input);
}

// "Open the door again (y/N)?", answered by one key: true for "y".
// Nothing when the caller is gone or has not answered in time.
std::optional<bool> AskAgain(int fd, CallerInput& input) {
  if (!SendText(fd, "Open the door again (y/N)? ")) return std::nullopt;
  std::optional<int> key = ReadCharacter(fd, input, Clock::now() + kAgainPromptTime);
  if (!key) return std::nullopt;
  bool again = *key == 'y' || *key == 'Y';
  if (!SendText(fd, std::string(again ? "y" : "n") + "\r\n")) return std::nullopt;
  if (again) TakeEnterAfterAnswer(fd, input);
  return again;
}

void ServeOnBoard(const Board& board, const Caller& caller) {
  int fd = caller.fd;
  CallerInput input;
  std::optional<Login> login = LogIn(board, caller, input);
  if (!login) return;
  std::string name = login->name;
  for (;;) {
    // The node is the caller's only while the door runs.
    int node = board.nodes->Take();
    if (node == 0) return TurnAway(caller);
    if (name.empty()) name = "Guest " + std::to_string(node);
    bool stays = CallDoor(board, caller, node, name, login->utf8);
    LogCall(caller, NodeName(node) + ": free again");
    board.nodes->Give(node);
    if (!stays) return;
    // The door read the connection meanwhile; it most likely ended on an
    // Enter, whose LF or NUL may still follow: taken as the rest of it.
    input = CallerInput{};
    input.state = CallerInput::State::kCarriageReturn;
    std::optional<bool> again = AskAgain(fd, input);
    if (!again || !*again) break;
  }
  SendText(fd, "Goodbye.\r\n");
}

}  // namespace

void SetLogWriter(LogWriter writer) { logWriter = writer; }

void Log(const std::string& line) {
  if (logWriter) logWriter(line);
}

std::string PeerAddress(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  char text[INET6_ADDRSTRLEN] = {};
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return "an unknown address";
  if (address.ss_family == AF_INET6) {
    const sockaddr_in6& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
  }
  if (address.ss_family == AF_INET) {
    const sockaddr_in& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
  }
  return "an unknown address";
}

void ServeCaller(const Board& board, int fd) {
  Caller caller{fd, PeerAddress(fd)};
  LogCall(caller, "connected");
  // Told at once when no node is free; else a node is taken only when the
  // door is about to start, so callers still logging in hold none.
  if (board.nodes->AnyFree())
    ServeOnBoard(board, caller);
  else
    TurnAway(caller);
  close(fd);
  LogCall(caller, "disconnected");
}

}  // namespace minibbs
