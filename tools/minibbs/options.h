// The command line of minibbs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace minibbs {

constexpr int kMaxNodes = 9;  // the drop file's name holds one node digit
// A caller has this long from connecting to give a name, or on a board
// without names to show a terminal is there (an answer to the telnet
// offers, or any byte); else the connection is dropped.
constexpr int kNameSeconds = 60;
constexpr int kGuestSeconds = 10;

// What the caller's terminal is taken to speak: found out at each call by
// asking the terminal, or given.
enum class Charset { kAuto, kUtf8, kCp437 };

struct Options {
  std::string listenHost = "127.0.0.1";
  uint16_t listenPort = 2323;
  int nodes = 4;                    // nodes 1 to nodes
  std::string directory;            // the BBS directory: drop files, configurations, the wall
  std::string door;                 // the door's executable
  bool fossil = false;              // driver byte 3 and the machine's resident FOSSIL
  bool paced = false;               // the UART keeps its line speed
  bool askNames = true;             // else every caller gets a generated name
  int minutes = 30;                 // time limit of each call
  std::optional<int> loginSeconds;  // else kNameSeconds or kGuestSeconds
  Charset charset = Charset::kAuto;
  // Every node's door serves its local screen and keyboard on a socket in
  // this folder; "" is kDefaultWatchFolder in the BBS directory.
  std::string watchFolder;
  bool watch = true;  // --no-watch: no sockets
  bool help = false;
};

// The time a caller has to log in on this board.
int LoginSeconds(const Options& options);

// Reads the arguments (without the program name). Returns "" or what is
// wrong with them.
std::string ParseOptions(const std::vector<std::string>& args, Options& options);
extern const char kUsage[];

}  // namespace minibbs
