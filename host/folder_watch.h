// Changes to host folders as the kernel reports them the moment they are
// made, by any process: a name made, removed or renamed in a watched
// folder, the folder itself removed or renamed, and any change of the
// mounts (a file system mounted over a folder changes no folder's times).
// One look (a poll of two descriptors) tells whether anything happened.
//
// There is one watcher for the process, shared by all who watch (each
// drive's listings): the kernel lets a user have only so many, and gives
// one back only after a wait of some milliseconds. Used from the machine's
// thread only.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace host {

class FolderWatch {
 public:
  // The process's watcher, opened at the first call; null when this host
  // cannot watch folders (no inotify, no /proc, or the user's share of
  // watchers used up).
  static FolderWatch* Shared();

  // A new user of the watcher, and its end (its watches are given up).
  int Join();
  void Leave(int user);

  // Watches the folder open on folderFd for user; the watch's number (the
  // same for every user of that folder), or -1.
  int Watch(int user, int folderFd);
  void Forget(int user, int watch);

  struct Change {
    int watch = -1;
    uint32_t mask = 0;  // the kernel's event bits
    std::string name;   // the entry a change of the folder's names is about
  };
  // What happened to user's watches since its last look. False when the
  // watcher cannot say (the kernel dropped events, or mounts changed): then
  // nothing user kept from a folder may be trusted.
  bool Changes(int user, std::vector<Change>* changes);

 private:
  FolderWatch() = default;
  bool Open();
  // Reads what the kernel has, for every user.
  void Collect();
  void DistrustAll();

  int events_ = -1;
  int mounts_ = -1;
  int nextUser_ = 1;
  std::map<int, std::set<int>> usersOf_;  // a watch's users
  struct Pending {
    std::vector<Change> changes;
    bool distrusted = false;
  };
  std::map<int, Pending> pending_;  // a user's changes not yet taken
};

// A change of a watched folder's names (made, removed, renamed in or out).
bool NamesChanged(uint32_t mask);
// A name made or renamed into the folder (else it went).
bool FolderNameAdded(uint32_t mask);
// The watched folder itself is gone, moved, or no longer watched.
bool FolderGone(uint32_t mask);
// The name a change is about is a folder.
bool ChangeIsFolder(uint32_t mask);

}  // namespace host
