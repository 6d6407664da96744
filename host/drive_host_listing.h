// The names in a host folder, as a host folder drive lists them (find
// first and next, case-blind lookups of DOS names), kept while the folder is
// unchanged: every lookup of a DOS path lists each folder along it, and a
// folder of thousands of entries (a busy /tmp) costs milliseconds a time.
//
// A kept listing is given again only while the folder's identity, size,
// link count and modification and change times are exactly as when it was
// read, and only when those times were already a while old then: a change
// made afterwards always gives the folder a later time, even with the
// host's coarse file time stamps. Folders on another machine's file system
// are never kept (its clock is not ours).
#pragma once
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace host {

class FolderListings {
 public:
  // The entries but "." and ".."; none when the folder cannot be read.
  std::vector<std::string> List(const std::string& hostFolder);

 private:
  struct Listing {
    struct stat folder;
    std::vector<std::string> names;
  };
  std::map<std::string, Listing> kept_;
};

}  // namespace host
