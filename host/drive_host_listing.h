// The names in a host folder, as a host folder drive lists them (find
// first and next, case-blind lookups of DOS names), with what each entry is
// where the folder says so, kept while the folder is unchanged: every
// lookup of a DOS path finds each part in its folder, and a folder of
// thousands of entries (a busy /tmp) costs milliseconds a listing.
//
// Where the host can watch folders (host/folder_watch.h), a kept listing is
// watched: every name made, removed or renamed in it is applied to it as
// the kernel reports it, and it is given up when the folder goes or the
// mounts change. It stands for its path while the listing above it is kept
// and names it as a folder (a rename there is a change of that listing);
// the top of such a chain (the drive's root) is looked at once a use to
// see that its path still leads to it. One poll stands for all the looks
// at the folders along a path.
//
// Otherwise (and for a folder no watch is to be had for) a kept listing is
// given again only while the folder's identity, size, link count and
// modification and change times are exactly as when it was read, and only
// when those times were already older than a few steps of the clock that
// stamped them (seconds or hundredths): a change made afterwards always
// gives the folder a later time, even with the host's coarse file time
// stamps.
//
// Folders on another machine's file system are never kept (its clock is not
// ours, and its changes are not reported here), nor, watched, those of a
// file system in user space. An entry's type stays true while the folder is
// unchanged: a name becomes a file instead of a folder only by a change of
// its folder; a link's is left to a look at it, since what it leads to may
// change elsewhere.
#pragma once
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/folder_watch.h"
#include "pc/dos/drive.h"

namespace host {

class FolderListings {
 public:
  enum class Checking { kWatchWherePossible, kByTimes };
  explicit FolderListings(Checking checking = Checking::kWatchWherePossible);
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;
  ~FolderListings();

  // The entries but "." and ".."; none when the folder cannot be read.
  std::vector<std::string> List(const std::string& hostFolder);
  // The entries with what each is, from a kept listing while the folder is
  // as it was when read; null when none is kept or the folder has changed
  // since (the kept one is dropped then). Watched listings are brought up
  // to date once for each lookup number (0: every time).
  std::shared_ptr<const pc::FolderEntries> Kept(const std::string& hostFolder, uint64_t lookup = 0);

 private:
  struct Listing {
    struct stat folder;  // as read
    std::shared_ptr<pc::FolderEntries> entries;
    int watch = -1;
    bool chainTop = false;  // watched, with no kept listing above naming it
  };
  using KeptMap = std::map<std::string, Listing>;

  // Reads the folder afresh, keeping the listing when the folder is settled.
  std::shared_ptr<const pc::FolderEntries> Read(const std::string& hostFolder);
  std::shared_ptr<const pc::FolderEntries> ReadWatched(const std::string& hostFolder);
  std::shared_ptr<const pc::FolderEntries> ReadByTimes(const std::string& hostFolder);
  bool KeptByTimes(KeptMap::iterator kept);
  bool KeptWatched(KeptMap::iterator kept);
  // Applies what the watcher reports; everything is dropped when it cannot.
  void TakeChanges();
  void Apply(const FolderWatch::Change& change);
  void Patch(Listing& listing, const FolderWatch::Change& change);
  // Drops the listing at hostPath and every one below it.
  void DropFrom(const std::string& hostPath);
  void Drop(KeptMap::iterator kept);
  void DropAll();
  // A kept listing above names this folder as a folder.
  bool ChainedBelowKept(const std::string& hostFolder);
  // The process's watcher, joined at the first listing read; null: checked
  // by times.
  FolderWatch* Watcher();

  Checking checking_;
  bool watchTried_ = false;
  FolderWatch* watch_ = nullptr;
  int user_ = 0;
  KeptMap kept_;
  std::map<int, std::vector<std::string>> watched_;  // a watch's kept paths
  std::vector<FolderWatch::Change> changes_;
  uint64_t lookupTaken_ = 0;  // the lookup the changes were last taken for
};

}  // namespace host
