// The folder where every node's door serves its local screen and keyboard
// on a socket of its own (nodeN.sock), with the node's caller and the start
// of the call beside it (nodeN.info) while the call lasts, for the sysop's
// watcher (`nodewatch DIR`).
#pragma once
#include <ctime>
#include <string>

namespace minibbs {

// The folder's name in the BBS directory when no other is given.
constexpr char kDefaultWatchFolder[] = "watch";

std::string WatchSocketPath(const std::string& folder, int node);
std::string WatchInfoPath(const std::string& folder, int node);

// Makes the folder (mode 0700) when it is not there, else checks that it
// is one only its owner can enter: a folder, not a link, ours, closed to
// group and others. Facts of calls an earlier minibbs did not see end are
// removed. "" or what is wrong.
std::string PrepareWatchFolder(const std::string& folder, int nodes);

// The node's caller and the start of the call, beside its socket; "" or
// what failed.
std::string WriteCallFacts(const std::string& folder, int node, const std::string& caller,
                           std::time_t start);
void RemoveCallFacts(const std::string& folder, int node);

}  // namespace minibbs
