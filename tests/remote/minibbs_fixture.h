// minibbs in a child process on a free loopback port, its log read line by
// line, and connections to it.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/remote/door_process.h"
#include "tests/support/process_runner.h"

namespace remotetest {

extern const std::string kMinibbs;

class Minibbs {
 public:
  // minibbs with --listen on a free port, --dir the folder, and the rest of
  // its arguments; its doors' clock starts at 1996-12-21 12:00:00.
  Minibbs(const NodeFolder& folder, const std::vector<std::string>& args);
  ~Minibbs();
  Minibbs(const Minibbs&) = delete;
  Minibbs& operator=(const Minibbs&) = delete;

  uint16_t port() const { return port_; }
  const std::string& firstLogLine() const { return firstLine_; }
  // The next line of minibbs's log (its standard output), without its end;
  // nothing when none came in time.
  std::optional<std::string> NextLogLine(
      std::chrono::milliseconds limit = std::chrono::seconds(10));
  // A connection to it, or -1.
  int Connect() const;

 private:
  testsupport::Child child_;
  int log_ = -1;
  std::string pending_;
  std::string firstLine_;
  uint16_t port_ = 0;
};

}  // namespace remotetest
