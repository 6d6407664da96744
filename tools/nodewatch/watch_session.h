// One attachment: the door's screen live on the sysop's terminal (open)
// and the keys typed there on the door's keyboard, until the sysop
// detaches, the door ends or the connection fails.
#pragma once
#include <string>

#include "host/screen_snapshot.h"

namespace nodewatch {

enum class SessionEnd {
  kDetached,   // the sysop's detach key; the door goes on
  kDoorEnded,  // the door said the node is free: `text` is its line
  kFailed,     // the connection broke or the door broke the protocol: `text` says
  kHungUp,     // the sysop's terminal went away
};

struct SessionResult {
  SessionEnd how = SessionEnd::kFailed;
  std::string text;
  bool haveScreen = false;
  host::ScreenSnapshot lastScreen;
};

// Watches the door on the connected socket (which it closes) with the
// keys of the terminal on inFd.
SessionResult WatchDoor(int doorFd, int inFd);

// Bells closer together than this ring once.
constexpr int64_t kWatcherBellIntervalNs = 250'000'000;
// Keys the door has not taken yet, at most; more are dropped (a door that
// reads no keys must not grow the watcher).
constexpr size_t kMaxUnsentKeyBytes = 4096;

}  // namespace nodewatch
