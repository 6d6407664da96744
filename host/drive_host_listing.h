// The names in a host folder, as a host folder drive lists them (find
// first and next, case-blind lookups of DOS names), with what each entry is
// where the folder says so, kept while the folder is unchanged: every
// lookup of a DOS path finds each part in its folder, and a folder of
// thousands of entries (a busy /tmp) costs milliseconds a listing.
//
// A kept listing is given again only while the folder's identity, size,
// link count and modification and change times are exactly as when it was
// read, and only when those times were already older than a few steps of
// the clock that stamped them (seconds or hundredths): a change
// made afterwards always gives the folder a later time, even with the
// host's coarse file time stamps. Folders on another machine's file system
// are never kept (its clock is not ours). An entry's type stays true while
// the folder is unchanged: a name becomes a file instead of a folder only
// by a change of its folder; a link's is left to a look at it, since what
// it leads to may change elsewhere.
#pragma once
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos/drive.h"

namespace host {

class FolderListings {
 public:
  // The entries but "." and ".."; none when the folder cannot be read.
  std::vector<std::string> List(const std::string& hostFolder);
  // The entries with what each is, from a kept listing while the folder is
  // as it was when read (one look at the folder); null when none is kept or
  // the folder has changed since (the kept one is dropped then).
  std::shared_ptr<const pc::FolderEntries> Kept(const std::string& hostFolder);

 private:
  // Reads the folder afresh, keeping the listing when the folder is settled.
  std::shared_ptr<const pc::FolderEntries> Read(const std::string& hostFolder);

  struct Listing {
    struct stat folder;
    std::shared_ptr<const pc::FolderEntries> entries;
  };
  std::map<std::string, Listing> kept_;
};

}  // namespace host
