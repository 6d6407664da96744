// The real door in a child process with a node's BBS files, its COM1 on a
// real peer: a loopback TCP connection, a pty, or pipes on its standard
// input and output.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process_runner.h"
#include "tools/minibbs/node_files.h"

namespace remotetest {

// A folder of its own holding the node's drop file and configuration (as
// minibbs writes them) and the wall.
struct NodeFolder : testsupport::ScratchFolder {
  NodeFolder() : ScratchFolder("glyrem") {}
  std::string File(const std::string& name) const { return (path / name).string(); }
  // Writes the node's files; their times are set far in the past so a
  // write-back shows.
  void WriteBbsFiles(const minibbs::CallFacts& call);
  bool DropFileWrittenBack(int node) const;
  std::vector<std::string> WallLines() const;
  // The newest line, or "" when there is no wall.
  std::string LastWallLine() const;
};

using DoorChild = testsupport::Child;
// The door's error level; -1 when it did not end normally within the time
// (it is killed then).
using testsupport::WaitForExit;

// Starts build/wall/glyphrack with the arguments, in the folder, with the
// given NAME=value strings as its whole environment. `passFd` becomes
// descriptor 3 of the door; stdinFd and stdoutFd its standard input and
// output (/dev/null when -1); stderrFd its standard error (the test's own
// when -1).
DoorChild StartDoorProcess(const NodeFolder& folder, const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, int passFd = -1,
                           int stdinFd = -1, int stdoutFd = -1, int stderrFd = -1);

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
  // Types the keys as a caller does, one at a time, each after the door
  // has answered the one before (its echo), so that a door slowed down by
  // the host never finds more in its UART than a caller types. The keys
  // go to keysFd when given (a pipe to the door's standard input), else to
  // the connection. False when a key cannot be sent or is not answered in
  // time.
  bool Type(const std::string& keys, int keysFd = -1,
            std::chrono::milliseconds limit = std::chrono::seconds(30));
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
