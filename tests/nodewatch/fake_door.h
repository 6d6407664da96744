// A door's watch socket played by the test: it listens where a door would,
// takes one watcher at a time, sends the messages a test gives it and reads
// the keys the watcher sends, each wait with a deadline.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/watch_protocol.h"
#include "tests/support/wait_until.h"

namespace nodewatchtest {

class FakeDoor {
 public:
  explicit FakeDoor(const std::string& path);
  ~FakeDoor();
  FakeDoor(const FakeDoor&) = delete;
  FakeDoor& operator=(const FakeDoor&) = delete;

  bool listening() const { return listener_ >= 0; }
  const std::string& path() const { return path_; }
  // Waits for a watcher to connect.
  bool Accept(std::chrono::milliseconds limit = testsupport::kShowWait);
  // The greeting and the whole screen, as a door sends them on attach.
  bool Greet(const host::ScreenSnapshot& screen);
  bool Send(const std::string& bytes);
  // The next key the watcher sent; nothing when none came in time or the
  // watcher has gone.
  std::optional<pc::KeyStroke> NextKey(std::chrono::milliseconds limit = testsupport::kShowWait);
  // Waits for the watcher to close its end (keys that come meanwhile are
  // kept for NextKey).
  bool WaitForClose(std::chrono::milliseconds limit = testsupport::kShowWait);
  // Closes the connection to the watcher.
  void HangUp();

 private:
  bool ReadSome(std::chrono::milliseconds limit);
  std::string path_;
  int listener_ = -1;
  int watcher_ = -1;
  bool closed_ = false;
  host::WatchDecoder decoder_ = host::MakeWatchDecoder(host::WatchSide::kDoor);
  std::vector<pc::KeyStroke> keys_;
};

// An 80x25 colour text screen: the rows given (the rest blank) in
// attribute 07h, the cursor at row 0, column 0.
host::ScreenSnapshot TextScreen(const std::vector<std::string>& rows);

}  // namespace nodewatchtest
