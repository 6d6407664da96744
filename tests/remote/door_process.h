// The real door in a child process with a node's BBS files, its COM1 on a
// real peer: a loopback TCP connection, a pty, or pipes on its standard
// input and output.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/minibbs/node_files.h"

namespace remotetest {

// A folder of its own holding the node's drop file and configuration (as
// minibbs writes them) and the wall.
struct NodeFolder {
  NodeFolder();
  ~NodeFolder();
  NodeFolder(const NodeFolder&) = delete;
  NodeFolder& operator=(const NodeFolder&) = delete;
  std::filesystem::path path;
  std::string File(const std::string& name) const { return (path / name).string(); }
  // Writes the node's files; their times are set far in the past so a
  // write-back shows.
  void WriteBbsFiles(const minibbs::CallFacts& call);
  bool DropFileWrittenBack(int node) const;
  std::vector<std::string> WallLines() const;
  // The newest line, or "" when there is no wall.
  std::string LastWallLine() const;
};

struct DoorChild {
  pid_t pid = -1;
};

// Starts build/wall/glyphrack with the arguments, in the folder, with the
// given NAME=value strings as its whole environment. `passFd` becomes
// descriptor 3 of the door; stdinFd and stdoutFd its standard input and
// output (/dev/null when -1); stderrFd its standard error (the test's when
// -1).
DoorChild StartDoorProcess(const NodeFolder& folder, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, int passFd = -1,
                           int stdinFd = -1, int stdoutFd = -1, int stderrFd = -1);
// The door's error level; -1 when it did not end normally within the time
// (it is killed then).
int WaitForExit(DoorChild& child, std::chrono::milliseconds limit = std::chrono::seconds(30));

// A connected loopback TCP pair: the caller's end and the end the door gets.
struct TcpPair {
  int caller = -1;
  int door = -1;
};
TcpPair LoopbackPair();

// What a telnet caller sees: bytes read from the connection with the
// telnet commands taken out.
class CallerScreen {
 public:
  explicit CallerScreen(int fd) : fd_(fd) {}
  // Reads until the text has been seen (true) or the time is up, or the
  // connection closed (false).
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Reads until the connection closes; false when it stays open.
  bool WaitForClose(std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool Send(const std::string& bytes);
  const std::string& seen() const { return seen_; }
  bool closed() const { return closed_; }

 private:
  bool ReadSome(int timeoutMs);
  int fd_;
  int state_ = 0;
  std::string seen_;
  bool closed_ = false;
};

// The default line of a new wall.
std::string DefaultWallLine();

}  // namespace remotetest
