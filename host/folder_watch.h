// Changes to host folders as the kernel reports them the moment they are
// made, by any process: a name made, removed or renamed in a watched
// folder, the folder itself removed or renamed, and any change of the
// mounts (a file system mounted over a folder changes no folder's times).
// One look (a poll of two descriptors) tells whether anything happened.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class FolderWatch {
 public:
  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch();

  // False when this host cannot watch folders (no inotify, no /proc, or
  // the user's share of watchers is used up).
  bool Open();

  // Watches the folder open on folderFd; the watch's number, or -1.
  int Watch(int folderFd);
  void Forget(int watch);

  struct Change {
    int watch = -1;
    uint32_t mask = 0;  // the kernel's event bits
    std::string name;   // the entry a change of the folder's names is about
  };
  // What happened since the last look. False when the watcher cannot say
  // (the kernel dropped events, or mounts changed): then nothing kept from
  // a folder may be trusted.
  bool Changes(std::vector<Change>* changes);

 private:
  int events_ = -1;
  int mounts_ = -1;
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
