/*
 * Keeps the folder that holds each node's socket and the facts of its call. PrepareWatchFolder has
 * to succeed before the other functions can count on a folder that is private to this user.
 * WriteCallFacts and RemoveCallFacts then bracket a call, and they reach the same file because
 * both build its name through WatchInfoPath.
 */
#include "tools/minibbs/watch_folder.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/minibbs/options.h"
#include "tools/nodewatch/node_info.h"

namespace minibbs {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kGroupAndOthers = 0077;
constexpr mode_t kPermissionBits = 07777;

std::string Octal(mode_t mode) {
  char text[8];
  // The mask drops the file type bits that st_mode also carries, so a folder's 040755 prints as
  // "0755".
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & kPermissionBits));
  return text;
}

}  // namespace

std::string WatchSocketPath(const std::string& folder, int node) {
  return folder + "/node" + std::to_string(node) + nodewatch::kSocketSuffix;
}

std::string WatchInfoPath(const std::string& folder, int node) {
  return nodewatch::InfoPathForSocket(WatchSocketPath(folder, node));
}

std::string PrepareWatchFolder(const std::string& folder, int nodes) {
  // The last node's socket path, the longest, must fit a socket address
  // with its closing NUL.
  size_t room = sizeof(sockaddr_un{}.sun_path) - 1 - WatchSocketPath("", nodes).size();
  // With Linux's 108-byte sun_path and 4 nodes, "/node4.sock" takes 11 bytes and the NUL one,
  // which leaves 96 for the folder.
  if (folder.size() > room) {
    return folder + " is too long a path for the nodes' sockets (at most " + std::to_string(room) +
           " characters)";
  }
  if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
    return "cannot make " + folder + ": " + std::strerror(errno);
  struct stat status {};
  // lstat does not follow a link, so a link to a folder fails the S_ISDIR test below.
  if (lstat(folder.c_str(), &status) != 0) return folder + ": " + std::strerror(errno);
  if (!S_ISDIR(status.st_mode)) return folder + " is not a folder";
  if (status.st_uid != geteuid()) return folder + " belongs to another user";
  if (status.st_mode & kGroupAndOthers) {
    return folder + " is open to group or others (mode " + Octal(status.st_mode) +
           "): the sockets are the nodes' keyboards; make it 0700";
  }
  // Goes up to kMaxNodes and not just `nodes`, so facts left by a run with more nodes go too. A
  // file that is not there is the usual case, so unlink's result is ignored.
  for (int node = 1; node <= kMaxNodes; ++node) unlink(WatchInfoPath(folder, node).c_str());
  return "";
}

std::string WriteCallFacts(const std::string& folder, int node, const std::string& caller,
                           std::time_t start) {
  return nodewatch::WriteNodeInfo(WatchInfoPath(folder, node),
                                  {caller, nodewatch::FormatCallStart(start)});
}

void RemoveCallFacts(const std::string& folder, int node) {
  unlink(WatchInfoPath(folder, node).c_str());
}

}  // namespace minibbs
