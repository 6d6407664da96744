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
// Writes to the files inside are none of a listing's business.
constexpr uint32_t kWatchedEvents = kNameEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr size_t kEventBuffer = 16384;
// A user that does not look for this long is told to trust nothing
// instead, so that its changes cannot pile up.
constexpr size_t kMostPending = 4096;

}  // namespace

bool NamesChanged(uint32_t mask) { return (mask & kNameEvents) != 0; }
bool FolderNameAdded(uint32_t mask) { return (mask & (IN_CREATE | IN_MOVED_TO)) != 0; }
bool FolderGone(uint32_t mask) { return (mask & kSelfEvents) != 0; }
bool ChangeIsFolder(uint32_t mask) { return (mask & IN_ISDIR) != 0; }

FolderWatch* FolderWatch::Shared() {
  // Never closed: the kernel takes it back when the process ends.
  static FolderWatch* shared = [] {
    auto* watch = new FolderWatch;
    if (watch->Open()) return watch;
    if (watch->events_ >= 0) close(watch->events_);
    if (watch->mounts_ >= 0) close(watch->mounts_);
    delete watch;
    return static_cast<FolderWatch*>(nullptr);
  }();
  return shared;
}

bool FolderWatch::Open() {
  // The mount table tells of each change by a priority event, once.
  mounts_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (mounts_ < 0) return false;
  events_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return events_ >= 0;
}

int FolderWatch::Join() {
  int user = nextUser_++;
  pending_[user];
  return user;
}

void FolderWatch::Leave(int user) {
  for (auto watched = usersOf_.begin(); watched != usersOf_.end();) {
    auto next = std::next(watched);
    if (watched->second.count(user)) Forget(user, watched->first);
    watched = next;
  }
  pending_.erase(user);
}

int FolderWatch::Watch(int user, int folderFd) {
  // The folder that is open, whatever its path has become since.
  std::string self = "/proc/self/fd/" + std::to_string(folderFd);
  int watch = inotify_add_watch(events_, self.c_str(), kWatchedEvents);
  if (watch >= 0) usersOf_[watch].insert(user);
  return watch;
}

void FolderWatch::Forget(int user, int watch) {
  auto watched = usersOf_.find(watch);
  if (watched == usersOf_.end()) return;
  watched->second.erase(user);
  if (!watched->second.empty()) return;
  inotify_rm_watch(events_, watch);  // one the kernel has dropped already: no matter
  usersOf_.erase(watched);
}

void FolderWatch::DistrustAll() {
  for (auto& [user, pending] : pending_) {
    pending.changes.clear();
    pending.distrusted = true;
  }
}

void FolderWatch::Collect() {
  pollfd look[2] = {{events_, POLLIN, 0}, {mounts_, POLLPRI, 0}};
  int ready;
  do {
    ready = poll(look, 2, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0 || (look[1].revents & (POLLPRI | POLLERR))) DistrustAll();
  if (ready <= 0 || !(look[0].revents & POLLIN)) return;
  alignas(inotify_event) char buffer[kEventBuffer];
  for (;;) {
    ssize_t got = read(events_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += ssize_t(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        DistrustAll();
        continue;
      }
      auto watched = usersOf_.find(event.wd);
      if (watched == usersOf_.end()) continue;
      Change change;
      change.watch = event.wd;
      change.mask = event.mask;
      if (event.len > 0) change.name = std::string(name, strnlen(name, event.len));
      for (int user : watched->second) {
        Pending& pending = pending_[user];
        if (pending.distrusted) continue;
        if (pending.changes.size() >= kMostPending) {
          pending.changes.clear();
          pending.distrusted = true;
          continue;
        }
        pending.changes.push_back(change);
      }
    }
  }
}

bool FolderWatch::Changes(int user, std::vector<Change>* changes) {
  Collect();
  Pending& pending = pending_[user];
  bool trusted = !pending.distrusted;
  pending.distrusted = false;
  changes->swap(pending.changes);
  pending.changes.clear();
  return trusted;
}

}  // namespace host
