// The host side of the machine's idle point: one poll(2) over every attached
// descriptor (the sysop's terminal, serial lines) until one is ready or the
// timeout passes, then each ready descriptor's callback. Also the place
// other host parts hang work on: something to do before each wait (paint
// the screen) and a wish to be woken earlier (an Esc key's timeout).
#pragma once
#include <cstdint>
#include <functional>

#include "pc/core/idle.h"

namespace host {

// Called with the events poll reported (POLLIN, POLLHUP...).
using FdCallback = std::function<void(short revents)>;

// Watches fd for `events`; a second registration of the same fd replaces
// the first.
void RegisterFd(int fd, short events, FdCallback callback);
void UnregisterFd(int fd);

// Work done before every wait.
void AddBeforeWait(std::function<void()> work);
// A timer on the host's steady clock: `deadline` says when (or
// kNoHostDeadline), the wait ends by then, and `onDue` runs once it passed.
constexpr int64_t kNoHostDeadline = INT64_MAX;
// Returns the timer's number, for RemoveHostTimer.
int AddHostTimer(std::function<int64_t()> deadline, std::function<void()> onDue);
void RemoveHostTimer(int timer);
// Drops every registration (the end of the program, tests).
void ClearPoller();

// The host's steady clock, nanoseconds.
int64_t HostNowNs();
// The same clock as of the kernel's last tick (a few milliseconds behind at
// most), at a small part of HostNowNs's cost: for intervals far longer than
// that, looked at very often.
int64_t HostCoarseNowNs();

// One wait: before-wait work, then poll until a descriptor is ready, the
// timeout (host nanoseconds) or the earliest timer; callbacks run for every
// ready descriptor, then the timers that are due. A signal ends the wait
// early. A descriptor poll finds invalid (closed) is dropped. True when a
// descriptor was ready or a timer ran.
bool WaitForHostEvents(int64_t timeoutNs);

// A signal handler's way to end the current wait, or the next one if no
// wait is under way: the handler may run just before the wait begins, after
// the machine last looked at what the handler asked for. PrepareHostWake
// makes the means (a pipe in every wait's poll set); it is not safe in a
// handler, WakeHostWait is. A wake counts as something that arrived.
void PrepareHostWake();
void WakeHostWait();

// The machine's view of it.
class Poller : public pc::HostBridge {
 public:
  // Asks the kernel to end waits on time (see poller.cpp).
  Poller();
  // What a descriptor or timer brought may have gone into a device without
  // an interrupt: the machine hears of it.
  void WaitForEvents(int64_t timeoutNs) override {
    if (WaitForHostEvents(timeoutNs)) pc::NoteArrival();
  }
};

}  // namespace host
