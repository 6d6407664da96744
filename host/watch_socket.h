// The door's local console on a Unix socket (VPC_WATCH): any number of
// watchers (up to kMaxWatchers) see the machine's screen and type on its
// local keyboard, as on the sysop's own terminal, while the machine runs
// whether or not anyone is attached. The messages are watch_protocol.h's.
//
// - Nobody attached costs nothing: the listening socket is one more
//   descriptor in the idle point's wait; no timer, no hook runs until the
//   first watcher comes.
// - A watcher gets the whole screen as it attaches, then the rows that
//   changed, at most every kWatchFrameIntervalNs, read at the idle point
//   (and while the program runs without idling, every
//   kBusyPaintIntervalNs), once for all watchers. The speaker's tones are
//   bells, as many as the sysop's terminal rings (kBellIntervalNs).
// - The door never waits for a watcher: sends are non-blocking, and what a
//   watcher has not taken waits in a queue of its own of at most
//   kWatcherQueueLimit bytes. A watcher over it loses the changes queued
//   (beyond the message it is in the middle of) and gets the whole screen
//   again once it has taken the rest. A watcher that sends what the
//   protocol does not allow, or hangs up, is dropped.
// - Keys go to the local keyboard (local_keyboard.h), a break at once.
// - At the end watchers get the last screen and the end message, as far as
//   their sockets take them at once, and are detached; the socket's file
//   is removed.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// Makes the listening socket (watch_listener.h). False with `error` when
// it is refused; the door must not start then.
bool OpenWatchSocket(const std::string& path, std::string& error);
// Serves it from the idle point on; the machine built, the poller cleared.
// `programName` names the door in the end message a fatal signal sends;
// with `bells` the speaker's tones ring the watchers' bells (VPC_SOUND).
void ServeWatchSocket(const std::string& programName, bool bells);
// The end: every watcher gets the last screen and `endText`, and is
// detached; the socket is closed and its file removed. Does nothing when
// no socket is open, so that every end may call it.
void EndWatchSocket(const std::string& endText);
// The same from a fatal signal's handler: allocates nothing.
void EndWatchSocketFromSignal();

// The end message: "glyphrack has ended (error level 0): the node is free.",
// or without the level where it is not known (an exit from elsewhere, a
// fatal signal): "glyphrack has ended: the node is free."
std::string WatchEndText(const std::string& programName, int errorLevel);
std::string WatchEndText(const std::string& programName);

constexpr int kMaxWatchers = 16;
constexpr int64_t kWatchFrameIntervalNs = 10'000'000;
// Four times the largest screen message: a watcher may be a few frames
// behind before it is resynchronised.
constexpr size_t kWatcherQueueLimit = 64 * 1024;
// The send buffer asked of each watcher's socket (the kernel doubles it):
// what a slow watcher may lag behind before its queue fills.
constexpr int kWatcherSendBufferBytes = 32 * 1024;

}  // namespace host
