#include "host/folder_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// Writes to the files inside are none of the listing's business.
constexpr uint32_t kWatchedEvents = kNameEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr size_t kEventBuffer = 16384;

}  // namespace

bool NamesChanged(uint32_t mask) { return (mask & kNameEvents) != 0; }
bool FolderNameAdded(uint32_t mask) { return (mask & (IN_CREATE | IN_MOVED_TO)) != 0; }
bool FolderGone(uint32_t mask) { return (mask & kSelfEvents) != 0; }
bool ChangeIsFolder(uint32_t mask) { return (mask & IN_ISDIR) != 0; }

FolderWatch::~FolderWatch() {
  if (events_ >= 0) close(events_);
  if (mounts_ >= 0) close(mounts_);
}

bool FolderWatch::Open() {
  // The mount table tells of its changes by a priority event once per
  // change; the first poll takes the one it reports when first opened.
  mounts_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (mounts_ < 0) return false;
  events_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (events_ < 0) return false;
  std::vector<Change> none;
  return Changes(&none);
}

int FolderWatch::Watch(int folderFd) {
  // The folder that is open, whatever its path has become since.
  std::string self = "/proc/self/fd/" + std::to_string(folderFd);
  return inotify_add_watch(events_, self.c_str(), kWatchedEvents);
}

void FolderWatch::Forget(int watch) { inotify_rm_watch(events_, watch); }

bool FolderWatch::Changes(std::vector<Change>* changes) {
  pollfd look[2] = {{events_, POLLIN, 0}, {mounts_, POLLPRI, 0}};
  int ready;
  do {
    ready = poll(look, 2, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return false;
  bool trusted = !(look[1].revents & (POLLPRI | POLLERR));
  if (!(look[0].revents & POLLIN)) return trusted;
  alignas(inotify_event) char buffer[kEventBuffer];
  for (;;) {
    ssize_t got = read(events_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      if (event.mask & IN_Q_OVERFLOW) trusted = false;
      Change change;
      change.watch = event.wd;
      change.mask = event.mask;
      const char* name = buffer + at + sizeof event;
      if (event.len > 0) change.name = std::string(name, strnlen(name, event.len));
      changes->push_back(std::move(change));
      at += ssize_t(sizeof event + event.len);
    }
  }
  return trusted;
}

}  // namespace host
