// What a host line was handed ahead of the clock waits for its time. While
// the program idles, the machine's paced transmitter runs ahead of the
// clock (see pc::RunAheadUntil): its characters reach the line early, each
// with its time on the machine's clock, and the line keeps them until the
// host's time has come to the last of them, so that the far end sees them
// at the line's own rate.
#pragma once
#include <cstdint>
#include <functional>

namespace host {

class LineHold {
 public:
  // onDue runs (from the poller's wait) once the hold has ended.
  explicit LineHold(std::function<void()> onDue);
  LineHold(const LineHold&) = delete;
  LineHold& operator=(const LineHold&) = delete;
  ~LineHold();

  // Characters were taken just now: the hold lasts until the machine's time
  // of them, when that is ahead of the clock.
  void NoteTaken();
  // True while what was taken must wait.
  bool Held() const;
  // Ends the hold (the line goes away: what it holds goes now).
  void Release() { untilNs_ = 0; }

 private:
  int64_t untilNs_ = 0;  // host steady nanoseconds; 0: no hold
  std::function<void()> onDue_;
  int timer_ = 0;
};

}  // namespace host
