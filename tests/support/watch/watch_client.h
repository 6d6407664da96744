// A watcher for the tests: connects to a door's watch socket, keeps the
// door's screen as the messages bring it, and sends keys.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "host/watch_protocol.h"
#include "tests/support/wait_until.h"

namespace host {

class WatchClient {
 public:
  WatchClient() = default;
  ~WatchClient();
  WatchClient(const WatchClient&) = delete;
  WatchClient& operator=(const WatchClient&) = delete;

  // False when the socket cannot be reached. Forgets an earlier
  // connection and all it brought.
  bool Connect(const std::string& path);
  // Reads and applies what comes until `done` holds (true), the door
  // closes the connection or the limit passes (false, unless `done` then
  // holds).
  bool ReadUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = testsupport::kShowWait);
  // Reads until the door closes the connection.
  bool ReadToEnd(std::chrono::milliseconds limit = testsupport::kShowWait);
  void SendKey(const pc::KeyStroke& key);
  void SendBytes(const std::string& bytes);
  // Hangs up at once.
  void Close();

  // Row `row` of the screen as UTF-8 (code page 437 glyphs), every cell.
  std::string Row(int row) const;
  // Whether any row holds `text`.
  bool Shows(const std::string& text) const;

  int fd = -1;
  WatchDecoder decoder = MakeWatchDecoder(WatchSide::kWatcher);
  ScreenSnapshot screen;
  bool haveScreen = false;
  int hellos = 0;
  int version = 0;
  int screens = 0;  // whole-screen messages
  int rowMessages = 0;
  int bells = 0;
  size_t bytesRead = 0;
  bool ended = false;  // the end message came
  std::string endText;
  bool closed = false;  // the door closed the connection
  bool broken = false;  // the door broke the protocol
  bool messageAfterEnd = false;
};

}  // namespace host
